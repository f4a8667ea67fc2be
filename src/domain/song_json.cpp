/*
 * Reads typed members out of a JSON object and words the faults, which leave as
 * std::runtime_error. The typed readers look a member up first and check its type second; the
 * optional ones turn a missing or null member into nullopt, where the required ones throw. The
 * strict readers borrow invalid_type and unknown_variant, so a change of wording here shows in
 * their messages too.
 */
#include "domain/song_json.hpp"

#include <stdexcept>

namespace orlenta::song_json {

// Strings keep the quotes and escapes that dump gives. Arrays and objects are named by kind alone,
// which keeps their contents out of the message.
std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return value.type_name();
    }
}

void invalid_type(const Json& value, std::string_view expected) {
    throw std::runtime_error("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

// For `x` against `a` and `b` the message is: unknown variant `x`, expected one of `a`, `b`.
void unknown_variant(std::string_view value, std::span<const std::string_view> variants) {
    std::string text = "unknown variant `" + std::string(value) + "`, expected one of ";
    for (std::size_t i = 0; i < variants.size(); ++i) {
        if (i > 0) text += ", ";
        text += "`" + std::string(variants[i]) + "`";
    }
    throw std::runtime_error(text);
}

const Json& object(const Json& value, std::string_view record) {
    if (!value.is_object()) invalid_type(value, record);
    return value;
}

namespace {

// Points into `object`, so the result must not outlive it. nullptr means absent, while a JSON null
// gives a real pointer that the optional readers test separately.
const Json* member(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end()) return nullptr;
    return &*it;
}

std::string string_value(const Json& value) {
    if (!value.is_string()) invalid_type(value, "a string");
    return value.get<std::string>();
}

}  // namespace

const Json& field(const Json& object, std::string_view key) {
    auto* value = member(object, key);
    if (!value) throw std::runtime_error("missing field `" + std::string(key) + "`");
    return *value;
}

std::optional<std::string> opt_text(const Json& object, std::string_view key) {
    auto* value = member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    return string_value(*value);
}

std::string text(const Json& object, std::string_view key) { return string_value(field(object, key)); }

std::vector<std::string> texts(const Json& object, std::string_view key) {
    const auto& value = field(object, key);
    if (!value.is_array()) invalid_type(value, "a sequence");
    std::vector<std::string> out;
    out.reserve(value.size());
    // One element that is not a string, null included, fails the whole read.
    for (const auto& item : value) out.push_back(string_value(item));
    return out;
}

std::uint64_t unsigned_value(const Json& value, std::uint64_t max, std::string_view type) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= max) return value.get<std::uint64_t>();
    // is_number_integer is true for unsigned values as well, so integers above `max` land here
    // along with negatives. With max 255, a parsed 300 or -1 is an invalid value, while 3.5 goes
    // on to invalid type.
    if (value.is_number_integer())
        throw std::runtime_error("invalid value: integer `" + value.dump() + "`, expected " + std::string(type));
    invalid_type(value, type);
}

std::optional<std::uint64_t> opt_unsigned(const Json& object, std::string_view key, std::uint64_t max,
                                          std::string_view type) {
    auto* value = member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    return unsigned_value(*value, max, type);
}

}  // namespace orlenta::song_json
