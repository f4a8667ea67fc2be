#pragma once
// JSON as the program writes it: member order is kept wherever a record lists its members.
#include <expected>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orlenta {

using Json = nlohmann::ordered_json;

struct StrictJson {
    Json value;
    // Top-level members whose value (or which themselves) repeat a member name somewhere inside.
    std::set<std::string> duplicated;
};

// Parses JSON text and notes every top-level member that holds a member given twice.
// The error is the reader's description of the fault.
std::expected<StrictJson, std::string> parse_strict_json(std::string_view text);

// Compact text: no spaces, no line breaks.
std::string compact(const Json& value);

}  // namespace orlenta
