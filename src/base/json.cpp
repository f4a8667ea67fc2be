/*
 * Parses outside JSON under size and depth limits while a parser callback records repeated member
 * names. The callback keeps a set of names for each open object, plus the latest first-level and
 * second-level names, to tell where a repeat was found.
 */
#include "base/json.hpp"

#include <vector>

namespace orlenta {

namespace {

struct TooDeep {};

}  // namespace

std::expected<StrictJson, std::string> parse_strict_json(std::string_view text) {
    if (text.size() > kMaxJsonBytes)
        return std::unexpected("document too large: " + std::to_string(text.size()) + " bytes, limit " +
                               std::to_string(kMaxJsonBytes));
    StrictJson out;
    std::vector<std::set<std::string>> keys;  // member names seen, one set per open object
    int open = 0;
    std::string top_key;
    std::string second_key;
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        switch (event) {
        case E::object_start:
        case E::array_start:
            // Refused here, before the parser builds anything this deep.
            if (++open > kMaxJsonDepth) throw TooDeep{};
            // Arrays have no member names and get no set; object_end pops exactly what is pushed
            // here.
            if (event == E::object_start) keys.emplace_back();
            break;
        case E::object_end: keys.pop_back(); --open; break;
        case E::array_end: --open; break;
        case E::key: {
            auto name = parsed.get<std::string>();
            if (depth == 1) top_key = name;
            if (depth == 2) second_key = name;
            if (!keys.empty() && !keys.back().insert(name).second) {
                // In {"a":1,"b":{"c":{"d":1,"d":2}}} the second d comes at depth 3: duplicated
                // gets b, duplicated_inside[b] gets c, and repeated stays empty.
                out.duplicated.insert(top_key);
                if (depth == 1) out.repeated.insert(name);
                if (depth >= 2) out.duplicated_inside[top_key].insert(second_key);
            }
            break;
        }
        case E::value: break;
        }
        // Returning false would make the parser discard the value.
        return true;
    };
    try {
        out.value = Json::parse(text.begin(), text.end(), callback);
    } catch (const TooDeep&) {
        return std::unexpected(std::string("recursion limit exceeded"));
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    return out;
}

std::string compact(const Json& value) {
    // Invalid UTF-8 becomes the replacement character; the default handler would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orlenta
