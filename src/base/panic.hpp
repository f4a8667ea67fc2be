#pragma once
// The panic record: "panicked at <location>" and, when the payload is text, ":\n<payload>".
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace orlenta {

// "src/core/dispatcher.cpp:120:5": the file from the project's own folders on, line and column.
std::string source_location_text(std::source_location where = std::source_location::current());

std::string panic_message(std::string_view location, const std::optional<std::string>& payload);
void log_panic(std::string_view location, const std::optional<std::string>& payload);

}  // namespace orlenta
