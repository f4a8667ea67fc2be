#include "base/json.hpp"

#include <vector>

namespace orlenta {

std::expected<StrictJson, std::string> parse_strict_json(std::string_view text) {
    StrictJson out;
    std::vector<std::set<std::string>> keys;  // member names seen, one set per open object
    std::vector<bool> is_object;
    std::string top_key;
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        switch (event) {
        case E::object_start: keys.emplace_back(); is_object.push_back(true); break;
        case E::array_start: is_object.push_back(false); break;
        case E::object_end: keys.pop_back(); is_object.pop_back(); break;
        case E::array_end: is_object.pop_back(); break;
        case E::key: {
            auto name = parsed.get<std::string>();
            if (depth == 1) top_key = name;
            if (!keys.empty() && !keys.back().insert(name).second) out.duplicated.insert(top_key);
            break;
        }
        case E::value: break;
        }
        return true;
    };
    try {
        out.value = Json::parse(text.begin(), text.end(), callback);
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    return out;
}

std::string compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orlenta
