/*
 * Finds the end of an HTTP request head in the bytes received so far, parses it strictly and
 * builds the status line of an answer. A caller first waits until request_head_end gives a
 * position, then passes the head up to there to parse_request_head. Parsing walks one string_view
 * forward line by line and copies into RequestHead just what is kept, so the result does not
 * depend on the receive buffer.
 */
#include "shell/http_head.hpp"

#include <algorithm>
#include <cctype>

namespace orlenta::shell {
namespace {

// The casts matter: std::tolower is undefined for a negative char, which a byte above ASCII can
// be.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Visible characters, spaces and tabs, and bytes above ASCII; no other control character.
bool plain_value(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
    });
}

// The characters HTTP allows in a method or header name. A string_view search, unlike strchr, does
// not match a NUL byte.
bool token_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A client may send empty lines before a request (after an earlier one, say).
std::size_t skip_empty_lines(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
    return at;
}

// The next line without its line end (a bare line feed is taken too); `text` moves past it.
std::string_view next_line(std::string_view& text) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Compares whole list items without regard to case: "Upgrade, Keep-Alive" holds "keep-alive", but
// "keep-alive2" does not.
bool has_token(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        auto comma = list.find(',');
        if (same_name(trim(list.substr(0, comma)), token)) return true;
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return false;
}

bool read_request_line(std::string_view line, RequestHead& head, bool& http10) {
    // Splitting at the first and last space puts any extra space into the target, where it is
    // refused: "GET /a b HTTP/1.1" gives the target "/a b". A line with a single space has no
    // version and fails too.
    auto first_space = line.find(' ');
    auto last_space = line.rfind(' ');
    if (first_space == std::string_view::npos || first_space == 0 || last_space == first_space) return false;
    std::string_view method = line.substr(0, first_space);
    std::string_view target = line.substr(first_space + 1, last_space - first_space - 1);
    std::string_view version = line.substr(last_space + 1);
    if (!std::all_of(method.begin(), method.end(), token_char)) return false;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
    if (target.empty() || target.front() != '/' || !plain_value(target) ||
        target.find_first_of(" \t") != std::string_view::npos)
        return false;
    head.method = method;
    // "/v/a.mp4?t=3" gives "/v/a.mp4"; with neither mark, find_first_of returns npos and the whole
    // target is kept.
    head.path = target.substr(0, target.find_first_of("?#"));
    http10 = version == "HTTP/1.0";
    return true;
}

}  // namespace

// Looks for a line feed followed by an empty line, with or without carriage returns. In "GET /
// HTTP/1.1\r\n\r\n" the first line feed is at 15 and the result is 18. Leading empty lines are
// skipped so that they don't pass for the end, but they still count in the returned offset.
std::size_t request_head_end(std::string_view received) {
    std::size_t start = skip_empty_lines(received);
    for (std::size_t at = received.find('\n', start); at != std::string_view::npos; at = received.find('\n', at + 1)) {
        std::size_t next = at + 1;
        if (next < received.size() && received[next] == '\n') return next + 1;
        if (next + 1 < received.size() && received[next] == '\r' && received[next + 1] == '\n') return next + 2;
    }
    return std::string_view::npos;
}

std::optional<RequestHead> parse_request_head(std::string_view text) {
    text.remove_prefix(skip_empty_lines(text));
    RequestHead head;
    bool http10 = false;
    if (!read_request_line(next_line(text), head, http10)) return std::nullopt;
    std::optional<bool> connection_keep_alive;
    for (std::string_view line = next_line(text); !line.empty(); line = next_line(text)) {
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        std::string_view name = line.substr(0, colon);
        std::string_view value = trim(line.substr(colon + 1));
        // A space is no token character, so "Host : x" and a continuation line that starts with a
        // space are refused.
        if (!std::all_of(name.begin(), name.end(), token_char) || !plain_value(value)) return std::nullopt;
        if (same_name(name, "Host")) {
            if (head.host) return std::nullopt;
            head.host = std::string(value);
        } else if (same_name(name, "Content-Length")) {
            // "0" and "000" mean no body; an empty value, "12" or "x" sets the flag.
            if (value.empty() || value.find_first_not_of('0') != std::string_view::npos) head.has_body = true;
        } else if (same_name(name, "Transfer-Encoding")) {
            head.has_body = true;
        } else if (same_name(name, "Range")) {
            if (!head.range) head.range = std::string(value);
        } else if (same_name(name, "Connection")) {
            // "close" wins in either order. The second test asks whether a choice was made at all,
            // not whether it is true, so a later "keep-alive" cannot undo an earlier "close".
            if (has_token(value, "close")) connection_keep_alive = false;
            else if (has_token(value, "keep-alive") && !connection_keep_alive) connection_keep_alive = true;
        }
    }
    // Without a Connection choice, HTTP/1.1 stays open and HTTP/1.0 closes.
    head.keep_alive = connection_keep_alive.value_or(!http10);
    return head;
}

// A status not listed here still gives a valid line, with "Error" as its reason.
std::string status_line(unsigned status) {
    const char* reason = "Error";
    switch (status) {
    case 200: reason = "OK"; break;
    case 206: reason = "Partial Content"; break;
    case 400: reason = "Bad Request"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 413: reason = "Content Too Large"; break;
    case 416: reason = "Range Not Satisfiable"; break;
    case 431: reason = "Request Header Fields Too Large"; break;
    }
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

}  // namespace orlenta::shell
