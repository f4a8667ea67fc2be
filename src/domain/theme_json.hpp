#pragma once
// The theme document's one JSON form: the compact writer and the two readers, which accept the
// same documents and give the same faults (the stored text's faults also name their place).
#include <expected>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "domain/theme.hpp"

namespace orlenta::themes {

// Compact JSON, members in the document's fixed order. Cannot fail.
std::string write_theme_json(const Theme& theme);
// The same document as a JSON value, for embedding in replies.
Json theme_to_json(const Theme& theme);

// A stored document; a fault ends with " at line L column C".
std::expected<Theme, std::string> read_theme_json(std::string_view text);
// An argument that was already parsed; a fault names no place.
std::expected<Theme, std::string> read_theme_value(const Json& value);

}  // namespace orlenta::themes
