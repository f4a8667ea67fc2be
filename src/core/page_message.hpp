#pragma once
// The envelope of a page's command message: {"token", "cmd", "args"} as one JSON text.
#include <expected>
#include <set>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace orlenta {

struct PageMessage {
    std::string command;
    Json args = Json::object();
    std::set<std::string> duplicated;  // members of args holding a member given twice
};

// Reads a message strictly: bounded size and depth, no envelope member given twice, and the
// view's own token. The error is the text the page is answered with.
std::expected<PageMessage, std::string> read_page_message(std::string_view text, std::string_view token);

}  // namespace orlenta
