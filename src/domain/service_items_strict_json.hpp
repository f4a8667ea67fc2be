#pragma once
// Strict reading of records from JSON: members matched by exact name, unknown members skipped,
// integers range-checked by their type, and one message naming the first fault.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/json.hpp"
#include "domain/song_json.hpp"

namespace orlenta::service_items::strict_json {

// Outside documents (stored item texts, legacy service data, archive entries) are refused past
// these bounds before their values are built.
inline constexpr std::size_t kMaxDocumentBytes = kMaxJsonBytes;
inline constexpr int kMaxDepth = kMaxJsonDepth;

// The fault of a reading; what() is the reader's message. The shared fault descriptions of
// song_json throw std::runtime_error too, so readers catch that.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A fault whose message already names the line and column where it stands.
struct PlacedError : ReadError {
    using ReadError::ReadError;
};

// Where each value of a parsed text ends, so that a fault inside a value can name its line and
// column. Readers of texts set it for their thread while they read (PlacesScope); a reader of
// values that come from elsewhere has none, and its messages name no place.
class Places {
public:
    // Empty when `text` does not parse the same way `document` was parsed.
    Places(std::string_view text, const Json& document);
    // " at line L column C" for the value, or nothing when its place is not known.
    std::string suffix(const Json& value) const;

private:
    std::string_view text_;
    std::unordered_map<const Json*, std::size_t> ends_;
};

class PlacesScope {
public:
    explicit PlacesScope(const Places& places);
    ~PlacesScope();
    PlacesScope(const PlacesScope&) = delete;
    PlacesScope& operator=(const PlacesScope&) = delete;

private:
    const Places* previous_;
};

// Called while a fault is being handled: throws it again, as a PlacedError naming where `value`
// ends when that place is known and the message names none yet.
[[noreturn]] void rethrow_at(const Json& value);

// Runs read(); a fault inside names the place of `value` unless an inner value named one.
template <class F>
decltype(auto) at(const Json& value, F&& read) {
    try {
        return read();
    } catch (const std::runtime_error&) {
        rethrow_at(value);
    }
}

// "invalid type: integer `5`, expected a string" …
[[noreturn]] inline void fail_type(const Json& value, std::string_view expected) { song_json::invalid_type(value, expected); }
[[noreturn]] inline void fail_unknown_variant(std::string_view given, std::span<const std::string_view> kinds) {
    song_json::unknown_variant(given, kinds);
}
[[noreturn]] void fail_missing(std::string_view member);

std::string read_string(const Json& value);
std::optional<std::string> read_optional_string(const Json& value);  // null is absent

template <class Int>
constexpr std::string_view int_type_name() {
    if constexpr (std::is_same_v<Int, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<Int, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
    else return "i64";
}

[[noreturn]] void fail_range(const Json& value, std::string_view type);

template <class Int>
Int read_int(const Json& value) {
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) fail_range(value, int_type_name<Int>());
        return static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v < static_cast<std::int64_t>(std::numeric_limits<Int>::min())) fail_range(value, int_type_name<Int>());
        if constexpr (sizeof(Int) < sizeof(std::int64_t)) {
            if (v > static_cast<std::int64_t>(std::numeric_limits<Int>::max())) fail_range(value, int_type_name<Int>());
        }
        return static_cast<Int>(v);
    }
    fail_type(value, int_type_name<Int>());
}

template <class Int>
std::optional<Int> read_optional_int(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return read_int<Int>(value);
}

template <class T>
T need(std::optional<T>&& value, std::string_view member) {
    if (!value) fail_missing(member);
    return std::move(*value);
}

// Calls on_member(name, value) for every member in input order; refuses a non-object.
template <class F>
void each_member(const Json& value, std::string_view expected, F&& on_member) {
    if (!value.is_object()) fail_type(value, expected);
    for (auto it = value.begin(); it != value.end(); ++it)
        at(it.value(), [&] { on_member(std::string_view(it.key()), it.value()); });
}

// The kind index of a tagged union: the tag is checked before any member of the kind.
std::size_t read_tag(const Json& value, std::string_view tag, std::string_view union_name,
                     std::span<const std::string_view> kinds);

enum class Duplicates { Refuse, KeepLast };

// Parses an outside JSON text: bounded size and nesting, nothing but white space after the value,
// and a member given twice refused (or, for plain values, the last one kept). The error is the
// reader's message.
std::expected<Json, std::string> parse_document(std::string_view text, Duplicates duplicates = Duplicates::Refuse,
                                                std::size_t max_bytes = kMaxDocumentBytes);

// Runs a throwing reader and turns its fault into the message.
template <class F>
auto capture(F&& read) -> std::expected<decltype(read()), std::string> {
    try {
        return read();
    } catch (const std::runtime_error& e) {
        return std::unexpected(std::string(e.what()));
    }
}

}  // namespace orlenta::service_items::strict_json
