#pragma once
// The few pieces of HTTP/1.x that the loopback media server speaks: reading a request head and
// writing an answer head. Requests never carry a body here, so a head is all there is to read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlenta::shell {

struct RequestHead {
    std::string method;
    std::string path;  // the target up to its query, still percent-encoded
    std::optional<std::string> host;
    std::optional<std::string> range;
    // Content-Length above 0 (or unreadable), or any Transfer-Encoding.
    bool has_body = false;
    bool keep_alive = true;
};

// Where the head in `received` ends (just past its blank line), or npos while it is incomplete.
std::size_t request_head_end(std::string_view received);

// Reads a head up to and including its blank line; nullopt when it is not a well-formed HTTP/1.0
// or 1.1 request in origin form (a repeated Host header counts as malformed).
std::optional<RequestHead> parse_request_head(std::string_view head);

// "HTTP/1.1 <status> <reason>\r\n"; the caller adds the header lines and the blank line.
std::string status_line(unsigned status);

}  // namespace orlenta::shell
