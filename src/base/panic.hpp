#pragma once
// The panic record: "panicked at <location>" and, when the payload is text, ":\n<payload>".
#include <optional>
#include <string>
#include <string_view>

namespace orlenta {

std::string panic_message(std::string_view location, const std::optional<std::string>& payload);
void log_panic(std::string_view location, const std::optional<std::string>& payload);

}  // namespace orlenta
