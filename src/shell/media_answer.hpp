#pragma once
// What the loopback media server answers to one request head, decided apart from the sockets.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/http_head.hpp"

namespace orlenta::shell {

// What a request for a file of `size` bytes gets by its Range header: the whole file (200), one
// range of it (206 with its Content-Range), or nothing (416 with the size in its Content-Range).
struct RangeAnswer {
    unsigned status = 200;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::string content_range;
};

RangeAnswer answer_range(const std::optional<std::string>& header, std::uint64_t size);

// An answer: its status, its header lines besides the common ones and Content-Length, and the
// file bytes that follow the head (an open descriptor the answer owns, or -1).
struct MediaAnswer {
    unsigned status = 200;
    std::string headers;
    int file = -1;
    std::uint64_t first = 0;
    std::uint64_t length = 0;  // the Content-Length
    bool with_body = false;
};

// The rules of the server: a GET or HEAD without a body, naming `host` in its Host header, for
// "/<token>/<percent-encoded path>" of a file inside `roots`. A head that could not be read
// (nullopt) is a bad request.
MediaAnswer answer_media_request(const std::optional<RequestHead>& head, std::string_view host, std::string_view token,
                                 const std::vector<std::filesystem::path>& roots);

}  // namespace orlenta::shell
