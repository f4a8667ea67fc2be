/*
 * Parses outside JSON text under size, depth and duplicate limits, and supplies the small readers
 * and fault throwers that record readers are built from. Faults travel as exceptions; on their way
 * out through the `at` wrappers, rethrow_at adds a line and column once, from the innermost value
 * whose place is known. Places come from a thread-local pointer set by PlacesScope, so a Places
 * object, its text and its document must outlive that scope.
 */
#include "domain/service_items_strict_json.hpp"

#include "domain/positioned_json.hpp"

#include <set>
#include <utility>
#include <vector>

namespace orlenta::service_items::strict_json {

namespace {

thread_local const Places* t_places = nullptr;

// Walks the parsed document and the positioned tree side by side, keying each end offset by the
// address of the Json value, so a copy of a value has no place. On a mismatch it returns false
// with `ends` half filled, and the constructor then clears it.
bool map_places(const Json& json, const positioned_json::Node& node, std::unordered_map<const Json*, std::size_t>& ends) {
    using Kind = positioned_json::Node::Kind;
    ends[&json] = node.end.offset;
    if (node.kind == Kind::Array) {
        if (!json.is_array() || json.size() != node.items.size()) return false;
        for (std::size_t i = 0; i < node.items.size(); ++i)
            if (!map_places(json[i], node.items[i], ends)) return false;
    } else if (node.kind == Kind::Object) {
        if (!json.is_object() || json.size() != node.members.size()) return false;
        std::size_t i = 0;
        for (auto it = json.begin(); it != json.end(); ++it, ++i) {
            if (it.key() != node.members[i].first || !map_places(it.value(), node.members[i].second, ends)) return false;
        }
    }
    return true;
}

}  // namespace

Places::Places(std::string_view text, const Json& document) : text_(text) {
    auto node = positioned_json::parse(text);
    if (!node || !map_places(document, *node, ends_)) ends_.clear();
}

std::string Places::suffix(const Json& value) const {
    auto found = ends_.find(&value);
    if (found == ends_.end()) return {};
    return positioned_json::place_suffix(text_, {found->second});
}

// Keeps the previous pointer so that scopes can nest; they must end in reverse order on the same
// thread.
PlacesScope::PlacesScope(const Places& places) : previous_(std::exchange(t_places, &places)) {}
PlacesScope::~PlacesScope() { t_places = previous_; }

// A bare `throw` with no active exception ends the program, hence the need for a running handler.
// PlacedError is caught first because it is a runtime_error too and would otherwise gain another
// place at each outer value.
void rethrow_at(const Json& value) {
    try {
        throw;
    } catch (const PlacedError&) {
        throw;
    } catch (const std::runtime_error& e) {
        std::string suffix = t_places ? t_places->suffix(value) : std::string();
        if (suffix.empty()) throw;
        throw PlacedError(e.what() + suffix);
    }
}

void fail_missing(std::string_view member) { throw ReadError("missing field `" + std::string(member) + "`"); }

void fail_range(const Json& value, std::string_view type) {
    throw ReadError("invalid value: integer `" + value.dump() + "`, expected " + std::string(type));
}

std::string read_string(const Json& value) {
    if (!value.is_string()) fail_type(value, "a string");
    return value.get<std::string>();
}

std::optional<std::string> read_optional_string(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return read_string(value);
}

// The result is a position in `kinds`, so reordering that list changes what callers receive.
std::size_t read_tag(const Json& value, std::string_view tag, std::string_view union_name,
                     std::span<const std::string_view> kinds) {
    if (!value.is_object()) fail_type(value, "internally tagged enum " + std::string(union_name));
    auto it = value.find(tag);
    if (it == value.end()) fail_missing(tag);
    if (!it->is_string()) fail_type(*it, "variant identifier");
    const auto& name = it->get_ref<const std::string&>();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == name) return i;
    }
    fail_unknown_variant(name, kinds);
}

std::expected<Json, std::string> parse_document(std::string_view text, Duplicates duplicates, std::size_t max_bytes) {
    if (text.size() > max_bytes) {
        return std::unexpected("document too large: " + std::to_string(text.size()) + " bytes, limit " +
                               std::to_string(max_bytes));
    }
    std::vector<std::set<std::string>> open_objects;
    int depth = 0;
    auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        switch (event) {
        case E::object_start:
        case E::array_start:
            // Counted before the test, so kMaxDepth nested containers pass and one more is
            // refused.
            if (++depth > kMaxDepth) throw ReadError("recursion limit exceeded");
            if (event == E::object_start) open_objects.emplace_back();
            break;
        case E::object_end:
            open_objects.pop_back();
            --depth;
            break;
        case E::array_end: --depth; break;
        case E::key: {
            auto name = parsed.get<std::string>();
            // The insert runs in both modes, and a name is compared only within the innermost open
            // object: `{"a":{"a":1}}` passes, while `{"a":1,"a":2}` is a duplicate under Refuse.
            if (!open_objects.back().insert(name).second && duplicates == Duplicates::Refuse)
                throw ReadError("duplicate field `" + name + "`");
            break;
        }
        case E::value: break;
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), callback);
    } catch (const ReadError& e) {
        return std::unexpected(std::string(e.what()));
    } catch (const Json::exception& e) {
        // The library prefixes its messages: `[json.exception.parse_error.101] parse error` is cut
        // after the first `] `, leaving `parse error`.
        std::string message = e.what();
        if (auto end = message.find("] "); message.starts_with("[json.exception") && end != std::string::npos)
            message.erase(0, end + 2);
        return std::unexpected(message);
    }
}

}  // namespace orlenta::service_items::strict_json
