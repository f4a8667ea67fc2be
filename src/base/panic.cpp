/*
 * Builds the text of a panic record from a source position and an optional payload, and sends it
 * to the error log under "panic".
 */
#include "base/panic.hpp"

#include "base/log.hpp"

namespace orlenta {

std::string source_location_text(std::source_location where) {
    std::string_view file = where.file_name();
    // The first root found wins, at its last occurrence: "/home/src/app/src/base/a.cpp" becomes
    // "src/base/a.cpp". A path without any of them stays whole.
    for (std::string_view root : {"/src/", "/tests/", "/bench/"}) {
        if (auto at = file.rfind(root); at != std::string_view::npos) {
            file.remove_prefix(at + 1);
            break;
        }
    }
    std::string text(file);
    text += ':';
    text += std::to_string(where.line());
    text += ':';
    text += std::to_string(where.column());
    return text;
}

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
