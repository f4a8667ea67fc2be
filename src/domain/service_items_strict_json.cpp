#include "domain/service_items_strict_json.hpp"

#include <set>
#include <vector>

namespace orlenta::service_items::strict_json {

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
        std::string message = e.what();
        if (auto end = message.find("] "); message.starts_with("[json.exception") && end != std::string::npos)
            message.erase(0, end + 2);
        return std::unexpected(message);
    }
}

}  // namespace orlenta::service_items::strict_json
