#include "core/page_message.hpp"

namespace orlenta {

std::expected<PageMessage, std::string> read_page_message(std::string_view text, std::string_view token) {
    // A deep tree is refused before it is built, and a member given twice is never settled by
    // taking the last one.
    auto parsed = parse_strict_json(text);
    if (!parsed) return std::unexpected("invalid message: " + parsed.error());
    Json& message = parsed->value;
    if (!message.is_object()) return std::unexpected(std::string("invalid message"));
    if (!parsed->repeated.empty())
        return std::unexpected("invalid message: duplicate field `" + *parsed->repeated.begin() + "`");
    auto given_token = message.find("token");
    auto cmd = message.find("cmd");
    if (given_token == message.end() || !given_token->is_string() ||
        given_token->get_ref<const std::string&>() != token || cmd == message.end() || !cmd->is_string())
        return std::unexpected(std::string("invalid message"));
    PageMessage out;
    out.command = cmd->get<std::string>();
    // Moved, never copied: the arguments are handed on without walking them again.
    if (auto args = message.find("args"); args != message.end() && args->is_object()) out.args = std::move(*args);
    if (auto inside = parsed->duplicated_inside.find("args"); inside != parsed->duplicated_inside.end())
        out.duplicated = std::move(inside->second);
    return out;
}

}  // namespace orlenta
