#pragma once
// JSON as the program writes it: member order is kept wherever a record lists its members.
#include <cstddef>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orlenta {

using Json = nlohmann::ordered_json;

// Outside JSON (page messages, stored documents, archive entries) is refused past these bounds
// before any value is built, so nothing recursive ever meets a deeper tree.
inline constexpr std::size_t kMaxJsonBytes = 16 * 1024 * 1024;
inline constexpr int kMaxJsonDepth = 128;

struct StrictJson {
    Json value;
    // Top-level members whose value (or which themselves) repeat a member name somewhere inside.
    std::set<std::string> duplicated;
    // For each top-level member: those members of its value that are given twice or hold a
    // member given twice.
    std::map<std::string, std::set<std::string>> duplicated_inside;
    // Top-level members that are themselves given twice.
    std::set<std::string> repeated;
};

// Parses JSON text within kMaxJsonBytes and kMaxJsonDepth and notes every top-level member that
// holds a member given twice. The error is the reader's description of the fault.
std::expected<StrictJson, std::string> parse_strict_json(std::string_view text);

// Compact text: no spaces, no line breaks.
std::string compact(const Json& value);

}  // namespace orlenta
