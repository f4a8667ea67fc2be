/*
 * Drives a running MediaServer over loopback HTTP and checks what it hands out and what it
 * refuses. The fixture writes a 300000-byte clip inside the one allowed folder and a second file
 * beside that folder, then starts the server. Tests build addresses with url(), send them through
 * request() and compare the collected Answer. Two further checks need no request: the log must not
 * keep the access token, and with_media_source must add an origin to a policy string.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <libsoup/soup.h>

#include "base/log.hpp"
#include "shell/media_server.hpp"
#include "support/fake_app.hpp"

namespace orlenta::shell {
namespace {

namespace fs = std::filesystem;

struct Answer {
    guint status = 0;
    std::string body;
    std::string content_type, content_range, content_length, nosniff;
};

std::string header(SoupMessage* message, const char* name) {
    const char* value = soup_message_headers_get_one(soup_message_get_response_headers(message), name);
    return value ? value : "";
}

// Sends one blocking request on a session of its own, so no connection carries over between
// checks. An empty range sends no Range header, and an empty host leaves the one libsoup derives
// from the URL. If no response arrives, the body stays empty and the status 0.
Answer request(const std::string& method, const std::string& url, const std::string& range = "",
               const std::string& host = "") {
    SoupSession* session = soup_session_new();
    SoupMessage* message = soup_message_new(method.c_str(), url.c_str());
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    if (!range.empty()) soup_message_headers_replace(headers, "Range", range.c_str());
    if (!host.empty()) soup_message_headers_replace(headers, "Host", host.c_str());
    GBytes* bytes = soup_session_send_and_read(session, message, nullptr, nullptr);
    Answer answer;
    answer.status = soup_message_get_status(message);
    if (bytes) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        answer.body.assign(data ? data : "", size);
        g_bytes_unref(bytes);
    }
    answer.content_type = header(message, "Content-Type");
    answer.content_range = header(message, "Content-Range");
    answer.content_length = header(message, "Content-Length");
    answer.nosniff = header(message, "X-Content-Type-Options");
    g_object_unref(message);
    g_object_unref(session);
    return answer;
}

// No reserved character is exempted, so slashes are escaped too and a whole path becomes one URL
// segment: "/tmp/a b" turns into "%2Ftmp%2Fa%20b".
std::string encode(const std::string& path) {
    char* escaped = g_uri_escape_string(path.c_str(), nullptr, FALSE);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

class MediaServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root);
        // Larger than one chunk of the stream, with a pattern that shows a misplaced byte.
        for (int i = 0; i < 300000; ++i) clip += static_cast<char>('a' + (i * 7) % 26);
        std::ofstream(root / "clip.mp4", std::ios::binary) << clip;
        std::ofstream(dir.path() / "secret.mp4") << "private";
        server = MediaServer::start([this] { return std::vector<fs::path>{root}; });
        ASSERT_TRUE(server);
    }
    std::string url(const fs::path& file) const { return server->base() + encode(file.string()); }

    // The order of these members matters: root is built from dir, and server, declared last, is
    // destroyed first, before the root its callback reads and the folder on disk go away.
    testing::TempDir dir;
    fs::path root = dir.path() / "media";
    std::string clip;
    std::unique_ptr<MediaServer> server;
};

TEST_F(MediaServerTest, ServesFilesInsideTheScopeWholeAndByRange) {
    EXPECT_TRUE(server->base().starts_with(server->origin() + "/"));
    EXPECT_TRUE(server->origin().starts_with("http://127.0.0.1:"));

    auto whole = request("GET", url(root / "clip.mp4"));
    EXPECT_EQ(whole.status, 200u);
    EXPECT_EQ(whole.body, clip);
    EXPECT_EQ(whole.content_type, "video/mp4");
    EXPECT_EQ(whole.nosniff, "nosniff");

    struct Case {
        std::string range;
        guint status;
        std::size_t first, count;
        std::string content_range;
    };
    const std::string size = std::to_string(clip.size());
    // Both ends of a range count, so 2-5 is four bytes; -10 means the last ten, from 299990; a
    // start of 400000 lies past the 300000 bytes and yields 416 with just the size.
    const Case cases[] = {
        {"bytes=2-5", 206, 2, 4, "bytes 2-5/" + size},
        {"bytes=100000-", 206, 100000, clip.size() - 100000, "bytes 100000-299999/" + size},
        {"bytes=-10", 206, clip.size() - 10, 10, "bytes 299990-299999/" + size},
        {"bytes=400000-", 416, 0, 0, "bytes */" + size},
    };
    for (const auto& c : cases) {
        auto part = request("GET", url(root / "clip.mp4"), c.range);
        EXPECT_EQ(part.status, c.status) << c.range;
        EXPECT_EQ(part.content_range, c.content_range) << c.range;
        if (c.status == 206) {
            EXPECT_EQ(part.body, clip.substr(c.first, c.count)) << c.range;
        }
    }

    auto head = request("HEAD", url(root / "clip.mp4"));
    EXPECT_EQ(head.status, 200u);
    // HEAD has to announce the full 300000 bytes while sending none.
    EXPECT_EQ(head.content_length, size);
    EXPECT_TRUE(head.body.empty());
}

TEST_F(MediaServerTest, RefusesWhatTheAssetSchemeRefusesAndStrangers) {
    const std::string wrong_token = server->origin() + "/" + std::string("00000000-0000-4000-8000-000000000000") + "/" + encode((root / "clip.mp4").string());
    // Leaves the loopback address, a colon and the port; the host name case below keeps what
    // follows the colon, so the port is right and the name alone is foreign.
    const std::string port = server->origin().substr(std::string("http://").size());
    struct Case {
        std::string what, method, url, host;
        guint status;
    };
    const Case cases[] = {
        {"outside the scope", "GET", url(dir.path() / "secret.mp4"), "", 403},
        {"a way out with .. (the server library may refuse it first)", "GET", url(root / ".." / "secret.mp4"), "", 0},
        {"missing inside the scope", "GET", url(root / "gone.mp4"), "", 404},
        {"a wrong token", "GET", wrong_token, "", 404},
        {"no token", "GET", server->origin() + "/" + encode((root / "clip.mp4").string()), "", 404},
        {"another host name", "GET", url(root / "clip.mp4"), "localtest.me:" + port.substr(port.find(':') + 1), 403},
        {"a write", "POST", url(root / "clip.mp4"), "", 405},
    };
    for (const auto& c : cases) {
        auto answer = request(c.method, c.url, "", c.host);
        EXPECT_GE(answer.status, 400u) << c.what;
        // Status 0 in the table means that any refusal will do; the check above still demands 400
        // or more, which a request without a response fails too.
        if (c.status) {
            EXPECT_EQ(answer.status, c.status) << c.what;
        }
        EXPECT_EQ(answer.body.find("private"), std::string::npos) << c.what;
    }
}

TEST_F(MediaServerTest, ItsTokenNeverReachesTheLog) {
    log::set_console(false);
    ASSERT_TRUE(log::start(dir.path() / "logs"));
    log::error("ui", "video: " + url(root / "clip.mp4"));
    log::stop();
    log::set_console(true);
    std::ifstream in(dir.path() / "logs" / "orlenta.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // base() is the origin, a slash and then the 36-character token, so after an origin of 22
    // characters the token starts at position 23.
    std::string token = server->base().substr(server->origin().size() + 1, 36);
    EXPECT_EQ(text.find(token), std::string::npos) << text;
    // Just the token gives way to the ellipsis; origin and file path must survive in the log line.
    EXPECT_NE(text.find("video: " + server->origin() + "/…/" + encode((root / "clip.mp4").string())), std::string::npos) << text;
}

// A media-src directive replaces default-src for media, so where the policy has none, the added
// directive must repeat 'self' or the page's own media would stop loading. An existing directive
// gets the origin appended, in the middle of the policy or at its end.
TEST(MediaSource, TheMediaOriginJoinsTheMediaDirective) {
    const std::pair<std::string, std::string> cases[] = {
        {"default-src 'self'; media-src 'self' asset: blob:; style-src 'self'",
         "default-src 'self'; media-src 'self' asset: blob: http://127.0.0.1:5; style-src 'self'"},
        {"img-src 'self'; media-src 'self'", "img-src 'self'; media-src 'self' http://127.0.0.1:5"},
        {"default-src 'self'", "default-src 'self'; media-src 'self' http://127.0.0.1:5"},
    };
    for (const auto& [policy, expected] : cases) EXPECT_EQ(with_media_source(policy, "http://127.0.0.1:5"), expected);
}

}  // namespace
}  // namespace orlenta::shell
