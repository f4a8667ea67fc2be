#pragma once
// Member readers for the song records' JSON forms. They throw std::runtime_error with the
// reader's description of the fault, which becomes the detail of an argument refusal.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace orlenta::song_json {

// An optional value as JSON: null when absent.
template <class T>
Json opt_json(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// "integer `5`", "string \"x\"", "null" …: a value as the fault descriptions name it.
std::string describe(const Json& value);
[[noreturn]] void invalid_type(const Json& value, std::string_view expected);

// "unknown variant `x`, expected one of `a`, `b`".
[[noreturn]] void unknown_variant(std::string_view value, std::span<const std::string_view> variants);

// The object itself, or a refusal naming the record ("struct SongQuery").
const Json& object(const Json& value, std::string_view record);

// A member that must be there: "missing field `name`" otherwise.
const Json& field(const Json& object, std::string_view key);

// Members: absent and null give nothing for the optional readers; the required readers refuse
// a missing member with "missing field `name`".
std::optional<std::string> opt_text(const Json& object, std::string_view key);
std::string text(const Json& object, std::string_view key);
std::vector<std::string> texts(const Json& object, std::string_view key);
// A whole number from 0 to `max`; `type` names the range in the refusal ("u32", "u16").
std::optional<std::uint64_t> opt_unsigned(const Json& object, std::string_view key, std::uint64_t max,
                                          std::string_view type);
std::uint64_t unsigned_value(const Json& value, std::uint64_t max, std::string_view type);

}  // namespace orlenta::song_json
