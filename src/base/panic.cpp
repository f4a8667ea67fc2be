#include "base/panic.hpp"

#include "base/log.hpp"

namespace orlenta {

std::string panic_message(std::string_view location, const std::optional<std::string>& payload) {
    std::string text = "panicked at ";
    text += location;
    if (payload) {
        text += ":\n";
        text += log::escape_controls(*payload);
    }
    return text;
}

void log_panic(std::string_view location, const std::optional<std::string>& payload) {
    log::error("panic", panic_message(location, payload));
}

}  // namespace orlenta
