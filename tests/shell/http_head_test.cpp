/*
 * Tests the handling of request heads and status lines as texts, with no socket. request_head_end
 * finds where a head ends in the bytes received so far, parse_request_head turns one such head
 * into the few fields the server uses or refuses it, and status_line gives the first line of an
 * answer. The texts are written byte for byte, so line ends and spaces in them matter.
 */
#include "shell/http_head.hpp"

#include <gtest/gtest.h>

namespace orlenta::shell {
namespace {

TEST(HttpHead, FindsTheEndOfAHead) {
    // The number is the offset just past the blank line: 16 + 9 + 2 = 27 bytes with CRLF, 15 + 8 +
    // 1 = 24 with bare LF. npos means that more has to arrive.
    const std::pair<std::string, std::size_t> cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", 27},
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\nGET / HTTP/1.1\r\n", 27},  // the next request stays
        {"GET / HTTP/1.1\nHost: a\n\n", 24},
        {"\r\nGET / HTTP/1.1\r\n\r\n", 20},  // an empty line before the request is no end
        {"GET / HTTP/1.1\r\nHost: a\r\n", std::string::npos},
        {"", std::string::npos},
    };
    for (const auto& [received, end] : cases) EXPECT_EQ(request_head_end(received), end) << received;
}

TEST(HttpHead, ReadsWhatTheServerNeeds) {
    struct Case {
        std::string head;
        // host and range are empty here when the header is absent.
        std::string method, path, host, range;
        bool has_body, keep_alive;
    };
    // The path loses its query and fragment but stays percent-encoded. Connections stay open by
    // default for HTTP/1.1 and not for 1.0, and close wins over keep-alive. A Content-Length
    // counts as a body unless it is made of zeros, even when it cannot be read, and so does a
    // Transfer-Encoding. Of two Range headers the first is kept.
    const Case cases[] = {
        {"GET /t/a%20b?x=1#f HTTP/1.1\r\nHost: 127.0.0.1:5\r\nRange: bytes=1-\r\n\r\n", "GET", "/t/a%20b", "127.0.0.1:5", "bytes=1-", false, true},
        {"HEAD / HTTP/1.0\r\nhost:a\r\n\r\n", "HEAD", "/", "a", "", false, false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "GET", "/", "", "", false, true},
        {"GET / HTTP/1.1\r\nConnection: keep-alive, close\r\n\r\n", "GET", "/", "", "", false, false},
        {"GET / HTTP/1.1\r\nContent-Length: 000\r\n\r\n", "GET", "/", "", "", false, true},
        {"GET / HTTP/1.1\r\ncontent-length: 1\r\n\r\n", "GET", "/", "", "", true, true},
        {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "GET", "/", "", "", true, true},
        {"GET / HTTP/1.1\r\nContent-Length: 0, 0\r\n\r\n", "GET", "/", "", "", true, true},
        {"GET / HTTP/1.1\r\nContent-Length:\r\n\r\n", "GET", "/", "", "", true, true},
        {"GET / HTTP/1.1\r\nTransfer-Encoding: identity\r\n\r\n", "GET", "/", "", "", true, true},
        {"POST / HTTP/1.1\r\nContent-Length: 0\r\nRange: bytes=0-1\r\nRange: bytes=5-\r\n\r\n", "POST", "/", "", "bytes=0-1", false, true},
        {"\r\nGET / HTTP/1.1\nHost:  a b \n\n", "GET", "/", "a b", "", false, true},
    };
    for (const auto& c : cases) {
        auto head = parse_request_head(c.head);
        ASSERT_TRUE(head) << c.head;
        EXPECT_EQ(head->method, c.method) << c.head;
        EXPECT_EQ(head->path, c.path) << c.head;
        EXPECT_EQ(head->host.value_or(""), c.host) << c.head;
        EXPECT_EQ(head->range.value_or(""), c.range) << c.head;
        EXPECT_EQ(head->has_body, c.has_body) << c.head;
        EXPECT_EQ(head->keep_alive, c.keep_alive) << c.head;
    }
}

TEST(HttpHead, RefusesWhatIsNoPlainRequest) {
    // Two Host headers, a space before the colon or a folded line can be read in more than one
    // way, so the whole head is refused. The last text needs its length of 26, as its zero byte
    // would otherwise end it.
    const std::string cases[] = {
        "",
        "hola\r\n\r\n",
        "GET /\r\n\r\n",
        "GET / HTTP/2\r\n\r\n",
        "GET  / HTTP/1.1\r\n\r\n",
        "GET http://127.0.0.1:5/ HTTP/1.1\r\n\r\n",
        "GET * HTTP/1.1\r\n\r\n",
        "GET /a b HTTP/1.1\r\n\r\n",
        "G(T / HTTP/1.1\r\n\r\n",
        "GET /\x01 HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
        "GET / HTTP/1.1\r\nHost : a\r\n\r\n",
        "GET / HTTP/1.1\r\nNo colon\r\n\r\n",
        "GET / HTTP/1.1\r\n: a\r\n\r\n",
        "GET / HTTP/1.1\r\nX: a\r\n folded\r\n\r\n",
        std::string("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 26),
    };
    for (const auto& head : cases) EXPECT_FALSE(parse_request_head(head)) << head;
}

TEST(HttpHead, StatusLines) {
    // The CRLF is part of the result, so headers can follow directly.
    EXPECT_EQ(status_line(206), "HTTP/1.1 206 Partial Content\r\n");
    EXPECT_EQ(status_line(416), "HTTP/1.1 416 Range Not Satisfiable\r\n");
    EXPECT_EQ(status_line(431), "HTTP/1.1 431 Request Header Fields Too Large\r\n");
}

}  // namespace
}  // namespace orlenta::shell
