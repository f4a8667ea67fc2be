// What a client of the loopback media server can cost the program: memory, descriptors, time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <libsoup/soup.h>

#include "services/backup.hpp"
#include "services/backup_fixtures.hpp"
#include "services/media_fixtures.hpp"
#include "services/media_import.hpp"
#include "shell/media_server.hpp"
#include "support/fake_app.hpp"

namespace orlenta::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Kilobytes from a line of /proc/self/status ("VmRSS:", "VmHWM:").
long status_kib(const std::string& field) {
    // The field is passed with its colon; stol skips the blanks after it and stops before the
    // unit. The result is -1 when no line matches.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return -1;
}

// Sets the peak resident size back to the present one.
bool reset_peak_rss() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

std::size_t open_descriptors() {
    std::size_t count = 0;
    // The descriptor that the listing itself opens is counted too, in every count alike, so
    // comparisons between counts hold.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Takes what follows the last colon, so an origin ending in :40123 gives 40123.
int port_of(const MediaServer& server) { return std::stoi(server.origin().substr(server.origin().rfind(':') + 1)); }

// A blocking loopback client socket, or -1.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take just a part, hence the loop. MSG_NOSIGNAL turns a connection closed by the
        // server into an error; without it SIGPIPE would end the test program.
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Everything the server sends until it closes, or until `limit` passes without a close.
struct Received {
    std::string bytes;
    bool closed = false;
};

Received read_until_closed(int fd, std::chrono::milliseconds limit = 5s) {
    Received out;
    // One deadline for the whole read: a server that sends a little at a time cannot stretch the
    // limit.
    auto until = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return out;
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative value an error such as a reset, which a server
        // can cause by closing with unread input. Both count as closed.
        if (got <= 0) {
            out.closed = true;
            return out;
        }
        out.bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string encode(const std::string& path) {
    // With no extra characters allowed, slashes become %2F as well. The escaped text belongs to
    // the caller and is freed after the copy.
    char* escaped = g_uri_escape_string(path.c_str(), nullptr, FALSE);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

// Status and body of a GET through libsoup, as the media player asks.
std::pair<guint, std::string> fetch(const std::string& url) {
    // A new session for each call, so no connection kept from an earlier fetch is used again.
    SoupSession* session = soup_session_new();
    SoupMessage* message = soup_message_new("GET", url.c_str());
    GBytes* bytes = soup_session_send_and_read(session, message, nullptr, nullptr);
    std::pair<guint, std::string> out{soup_message_get_status(message), ""};
    if (bytes) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        out.second.assign(data ? data : "", size);
        g_bytes_unref(bytes);
    }
    g_object_unref(message);
    g_object_unref(session);
    return out;
}

// Runs a real server on a loopback port with one root that holds a clip of 5000 bytes. SetUp
// starts it with the default limits; a test that needs others calls start again, which replaces
// the server and renews port, host and clip_path. Requests and addresses have to be built after
// such a call.
class MediaServerLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    void start(MediaServerLimits limits) {
        fs::create_directories(root);
        std::ofstream(root / "clip.mp4", std::ios::binary) << clip;
        // The old server goes away before the new one starts, so the two do not run side by side.
        server.reset();
        server = MediaServer::start([this] { return std::vector<fs::path>{root}; }, limits);
        ASSERT_TRUE(server);
        port = port_of(*server);
        host = "127.0.0.1:" + std::to_string(port);
        // Base is the origin, a slash and the token part. The origin and slash are cut and one
        // slash is put back, since a request line carries a path here and not a full address.
        clip_path = "/" + server->base().substr(server->origin().size() + 1) + encode((root / "clip.mp4").string());
    }

    // Members are destroyed in reverse order, so the server ends before root, which its callback
    // reads, and before the folder object itself.
    testing::TempDir dir;
    fs::path root = dir.path() / "media";
    std::string clip = std::string(5000, 'v');
    std::unique_ptr<MediaServer> server;
    int port = 0;
    std::string host;
    std::string clip_path;  // "/<token>/<encoded path>"

    std::string get(const std::string& path) const { return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n"; }
    std::string url(const fs::path& file) const { return server->base() + encode(file.string()); }
};

TEST_F(MediaServerLimitsTest, AGigabyteBodyIsRefusedFromItsHeadWithoutBeingRead) {
    // 1 << 30 bytes, which is the hexadecimal 40000000 that the chunked request announces.
    constexpr std::uint64_t kBody = 1ull << 30;
    struct Case {
        const char* what;
        std::string head;
    };
    const Case cases[] = {
        {"a chunked POST without a token",
         "POST /x HTTP/1.1\r\nHost: " + host + "\r\nTransfer-Encoding: chunked\r\n\r\n40000000\r\n"},
        {"a GET of a real address with a Content-Length",
         "GET " + clip_path + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n"},
    };
    // Static to keep 256 KiB off the stack, and filled before measuring so that its own pages do
    // not count as growth.
    static char chunk[256 * 1024];
    std::memset(chunk, 'x', sizeof chunk);
    for (const auto& c : cases) {
        ASSERT_TRUE(reset_peak_rss()) << "no /proc/self/clear_refs";
        // Taken right after the peak was reset, so the later peak minus this value is the growth
        // during this case.
        long before = status_kib("VmRSS:");
        int fd = connect_to(port);
        ASSERT_GE(fd, 0);
        std::uint64_t sent = c.head.size() * send_all(fd, c.head);
        // The loop is expected to end by a failed send, once the server has closed the connection.
        // Reaching 1 GiB means that the body was taken.
        while (sent < kBody) {
            ssize_t n = ::send(fd, chunk, sizeof chunk, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::uint64_t>(n);
        }
        ::close(fd);
        std::this_thread::sleep_for(100ms);  // whatever the server still does with it
        long growth_mib = (status_kib("VmHWM:") - before) / 1024;
        // 128 MiB leaves room for what the kernel's socket buffers take in without the server
        // reading it.
        EXPECT_LT(sent, kBody / 8) << c.what << ": the server took the body";
        EXPECT_LE(growth_mib, 8) << c.what;
    }
    auto still = fetch(server->base() + encode((root / "clip.mp4").string()));
    EXPECT_EQ(still.first, 200u);
    EXPECT_EQ(still.second, clip);
}

TEST_F(MediaServerLimitsTest, RefusalsAreAnsweredFromTheHeadAndCloseTheConnection) {
    struct Case {
        const char* what;
        std::string request;
        const char* status_line;
    };
    const std::string h = "Host: " + host + "\r\n";
    // Only the start of the status line is compared. The method is judged before the body, so a
    // POST with a body gets 405 and a GET with one 413. localhost is refused although it names the
    // same machine: the Host has to be the numeric one.
    const Case cases[] = {
        {"a POST announcing a body", "POST " + clip_path + " HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\n", "HTTP/1.1 405"},
        {"a PUT without one", "PUT " + clip_path + " HTTP/1.1\r\n" + h + "\r\n", "HTTP/1.1 405"},
        {"a GET announcing a body", "GET " + clip_path + " HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\n", "HTTP/1.1 413"},
        {"a GET with a chunked body", "GET " + clip_path + " HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 413"},
        {"a head past the limit", "GET " + clip_path + " HTTP/1.1\r\n" + h + "X-Long: " + std::string(9000, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
        {"no HTTP at all", "hola\r\n\r\n", "HTTP/1.1 400"},
        {"two Host headers", "GET " + clip_path + " HTTP/1.1\r\n" + h + h + "\r\n", "HTTP/1.1 400"},
        {"a wrong Host", "GET " + clip_path + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n", "HTTP/1.1 403"},
        {"no token", "GET /" + encode((root / "clip.mp4").string()) + " HTTP/1.1\r\n" + h + "\r\n", "HTTP/1.1 404"},
    };
    for (const auto& c : cases) {
        int fd = connect_to(port);
        ASSERT_GE(fd, 0);
        send_all(fd, c.request);
        // The requests do not ask for a close, so a closed connection is the server's own
        // decision.
        auto answer = read_until_closed(fd);
        ::close(fd);
        EXPECT_TRUE(answer.bytes.starts_with(c.status_line)) << c.what << ": " << answer.bytes.substr(0, 40);
        EXPECT_TRUE(answer.closed) << c.what;
        EXPECT_EQ(answer.bytes.find(clip), std::string::npos) << c.what;
    }
}

TEST_F(MediaServerLimitsTest, AnEmptyBodyAndKeptAliveRequestsAreServed) {
    int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    // Two requests in one write; the second asks to close after its answer.
    send_all(fd, "GET " + clip_path + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\nRange: bytes=0-9\r\n\r\n" +
                     "HEAD " + clip_path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    auto answer = read_until_closed(fd);
    ::close(fd);
    EXPECT_TRUE(answer.closed);
    // The first answer is a 206, so the first 200 found marks where the second begins.
    auto second = answer.bytes.find("HTTP/1.1 200");
    ASSERT_NE(second, std::string::npos) << answer.bytes;
    std::string first = answer.bytes.substr(0, second);
    EXPECT_TRUE(first.starts_with("HTTP/1.1 206")) << first;
    EXPECT_NE(first.find("Content-Range: bytes 0-9/5000\r\n"), std::string::npos) << first;
    EXPECT_TRUE(first.ends_with("\r\n\r\nvvvvvvvvvv")) << first;
    // HEAD gives the length of the whole clip but ends at the blank line, without a body.
    EXPECT_NE(answer.bytes.find("Content-Length: 5000\r\n", second), std::string::npos);
    EXPECT_TRUE(answer.bytes.ends_with("\r\n\r\n"));
}

TEST_F(MediaServerLimitsTest, SlowAndIdleClientsAreClosedInTime) {
    start({.request_time = 300ms});
    struct Case {
        const char* what;
        std::string sent;
        const char* answer_start;
    };
    // An empty answer_start matches any answer, so the first two rows test the closing alone.
    const Case cases[] = {
        {"silent", "", ""},
        {"half a request", "GET " + clip_path + " HTTP/1.1\r\nHost: " + host + "\r\n", ""},
        {"kept alive after its answer", get(clip_path), "HTTP/1.1 200"},
    };
    for (const auto& c : cases) {
        int fd = connect_to(port);
        ASSERT_GE(fd, 0);
        auto began = std::chrono::steady_clock::now();
        send_all(fd, c.sent);
        auto answer = read_until_closed(fd, 5s);
        auto waited = std::chrono::steady_clock::now() - began;
        ::close(fd);
        EXPECT_TRUE(answer.closed) << c.what;
        // Closing at once would also satisfy the check above. The bound is 50 ms under the 300 ms
        // limit to allow for timing differences.
        EXPECT_GE(waited, 250ms) << c.what;
        EXPECT_TRUE(answer.bytes.starts_with(c.answer_start)) << c.what;
    }
}

TEST_F(MediaServerLimitsTest, AtTheCapANewConnectionReplacesTheLongestWaiting) {
    start({.connections = 4});
    // A file larger than what the sockets buffer, so that an unread answer stays under way.
    int big = ::open((root / "grande.mp4").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 256 << 20 is 256 MiB; the file gets its length without data being written.
    ASSERT_EQ(::ftruncate(big, 256 << 20), 0);
    ::close(big);

    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(connect_to(port));
    int asking = connect_to(port);
    send_all(asking, "GET " + clip_path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    auto served = read_until_closed(asking);
    ::close(asking);
    EXPECT_TRUE(served.bytes.starts_with("HTTP/1.1 200")) << served.bytes.substr(0, 40);
    EXPECT_TRUE(served.bytes.ends_with(clip));
    // The first idle connection made room.
    EXPECT_TRUE(read_until_closed(idle[0], 2s).closed);
    for (int fd : idle) ::close(fd);

    // Four answers under way that nobody reads: a fifth connection is closed at once.
    const std::string big_path = "/" + server->base().substr(server->origin().size() + 1) + encode((root / "grande.mp4").string());
    // These sockets are never read, so their buffers fill and the answers stay unfinished. A
    // connection in this state is not waiting for a request and is not replaced.
    std::vector<int> stalled;
    for (int i = 0; i < 4; ++i) {
        stalled.push_back(connect_to(port));
        send_all(stalled.back(), get(big_path));
    }
    // Gives the server time to take up all four requests; otherwise one could still count as
    // waiting and be replaced.
    std::this_thread::sleep_for(200ms);
    int refused = connect_to(port);
    send_all(refused, get(clip_path));
    auto nothing = read_until_closed(refused, 2s);
    ::close(refused);
    EXPECT_TRUE(nothing.closed);
    EXPECT_TRUE(nothing.bytes.empty()) << nothing.bytes.substr(0, 40);

    // A client that goes away frees its place.
    ::close(stalled[0]);
    std::this_thread::sleep_for(200ms);
    auto video = fetch(url(root / "clip.mp4"));
    EXPECT_EQ(video.first, 200u);
    EXPECT_EQ(video.second, clip);
    // Starts at 1 because the first was closed above, and its number may belong to another
    // descriptor by now.
    for (std::size_t i = 1; i < stalled.size(); ++i) ::close(stalled[i]);
}

// Children that open `count` connections between them and send half a request on each, then
// wait to be killed (or for this process to end). They only make system calls: the parent has
// threads. A connection the server does not take in a second is given up, and so is the rest
// after 20 seconds.
std::vector<pid_t> hold_half_requests(int port, int count, const std::string& half) {
    std::vector<pid_t> children;
    // Keeps a child below the limit of 1024 descriptors that it inherits from the test. 1100
    // connections make three children with 500, 500 and 100.
    constexpr int kPerChild = 500;
    for (int start = 0; start < count; start += kPerChild) {
        int ready[2];
        if (::pipe(ready) != 0) break;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            // On Linux the send timeout limits connect as well, which could otherwise wait long
            // when the server's queue is full.
            timeval wait{1, 0};
            timespec began{}, now{};
            ::clock_gettime(CLOCK_MONOTONIC, &began);
            for (int i = start; i < std::min(count, start + kPerChild); ++i) {
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                if (now.tv_sec - began.tv_sec > 20) break;
                int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(static_cast<std::uint16_t>(port));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                // The socket stays open afterwards: as long as the child lives, the half request
                // holds its connection.
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                    ::send(fd, half.data(), half.size(), MSG_NOSIGNAL);
            }
            (void)!::write(ready[1], "x", 1);
            // The child must not return, or it would go on running the test as a second copy of
            // the program.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        if (pid > 0) {
            // Waits until the child has made its connections. If the child dies first, the read
            // ends as well, because the parent has closed its own writing end.
            char byte;
            (void)!::read(ready[0], &byte, 1);
            children.push_back(pid);
        }
        ::close(ready[0]);
    }
    return children;
}

TEST_F(MediaServerLimitsTest, HalfRequestsNeverTakeTheDescriptorsOfTheProgram) {
    // A desktop session's limit, for this process only.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Only the soft limit changes; the hard one stays, so the saved value can be set again at the
    // end.
    rlimit session{1024, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &session), 0);

    // A library for the imports and the backups.
    fs::path data = dir.path() / "data";
    AppState state;
    testing::make_library(data / "orlenta.db", "vivo");
    auto conn = db::open_database(data / "orlenta.db");
    ASSERT_TRUE(conn);
    **lock_state(state.db) = std::move(*conn);
    fs::create_directories(dir.path() / "in");
    // What the program does beside the server: an import, a backup, a video.
    auto work = [&](const std::string& round, int height) {
        fs::path photo = dir.path() / "in" / (round + ".png");
        // The rounds use heights 48 and 50, so the second photo differs from the first in content
        // and not just in name.
        media_testing::write_pixbuf(photo, "png", 64, height);
        auto report = media_files::import_media_files(state, {photo}, {}, nullptr, data / "media");
        EXPECT_EQ(report.added.size(), 1u) << round;
        EXPECT_TRUE(report.failed.empty()) << round << ": " << (report.failed.empty() ? "" : report.failed[0].reason);
        auto backup = backup::write_backup(state, {data, {}}, backup::backup_target_path(dir.path() / round), "1.2.3");
        EXPECT_TRUE(backup) << round << ": " << (backup ? "" : format_backup_error(backup.error()));
        auto video = fetch(url(root / "clip.mp4"));
        EXPECT_EQ(video.first, 200u) << round;
        EXPECT_EQ(video.second, clip) << round;
    };
    // Once at rest first, so that what the libraries keep open after a first use is counted.
    work("reposo", 48);
    std::size_t at_rest = open_descriptors();

    // More connections than the 1024 descriptors of the process, so keeping all of them would
    // leave none for the work below. The text lacks the blank line that ends a head.
    auto children = hold_half_requests(port, 1100, "GET " + clip_path + " HTTP/1.1\r\nHost: " + host);
    EXPECT_LE(open_descriptors(), at_rest + 40);
    work("asedio", 50);

    for (pid_t child : children) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    // The server notices the closed connections a little later, so the count is polled for up to 5
    // seconds.
    auto until = std::chrono::steady_clock::now() + 5s;
    while (open_descriptors() > at_rest && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    EXPECT_LE(open_descriptors(), at_rest);
    **lock_state(state.db) = std::nullopt;
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
}  // namespace orlenta::shell
