// Serving a large video to the media player: the server streams it a chunk at a time, so the
// program's peak memory does not grow with the file. And a client that sends a large request
// body: the server refuses it from its head, so memory does not grow with the body either.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <libsoup/soup.h>

#include "bench_support.hpp"
#include "shell/media_server.hpp"

namespace orlenta::bench {
namespace {

constexpr std::uint64_t kFileBytes = 512ull * 1024 * 1024;

// Reads the answer as the player does, a buffer at a time, and gives the bytes read.
std::uint64_t fetch(SoupSession* session, const std::string& url, const char* range) {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    if (range) soup_message_headers_replace(soup_message_get_request_headers(message), "Range", range);
    GInputStream* body = soup_session_send(session, message, nullptr, nullptr);
    std::uint64_t total = 0;
    char buffer[256 * 1024];
    for (gssize n; body && (n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0;) total += n;
    if (body) g_object_unref(body);
    g_object_unref(message);
    return total;
}

void BM_ServeLargeVideo(benchmark::State& state) {
    auto dir = scratch_dir("media-server");
    auto file = dir / "grande.mp4";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(kFileBytes)) != 0) return state.SkipWithError("no scratch file");
    ::close(fd);
    auto server = shell::MediaServer::start([dir] { return std::vector<std::filesystem::path>{dir}; });
    if (!server) return state.SkipWithError("no loopback port");
    char* escaped = g_uri_escape_string(file.c_str(), nullptr, FALSE);
    std::string url = server->base() + escaped;
    g_free(escaped);
    SoupSession* session = soup_session_new();
    double before = peak_rss_mib();
    std::uint64_t bytes = 0;
    timed(state, [&] {
        bytes = fetch(session, url, nullptr);
        bytes += fetch(session, url, "bytes=268435456-");  // a seek to the middle
    });
    state.counters["bytes_per_round"] = static_cast<double>(bytes);
    state.counters["peak_rss_growth_mib"] = peak_rss_mib() - before;
    g_object_unref(session);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ServeLargeVideo)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr std::uint64_t kBodyBytes = 1ull << 30;

// A chunked POST of 1 GiB without a token, as a web page's fetch can send: the bytes the server
// let in before it closed the connection.
std::uint64_t post_large_body(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    std::string head = "POST /x HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nTransfer-Encoding: chunked\r\n\r\n40000000\r\n";
    static char chunk[1 << 20];
    std::uint64_t sent = 0;
    if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
        for (ssize_t n; sent < kBodyBytes && (n = ::send(fd, chunk, sizeof chunk, MSG_NOSIGNAL)) > 0;) sent += n;
    }
    ::close(fd);
    return sent;
}

void BM_RefuseLargeBody(benchmark::State& state) {
    auto dir = scratch_dir("media-server-body");
    auto server = shell::MediaServer::start([dir] { return std::vector<std::filesystem::path>{dir}; });
    if (!server) return state.SkipWithError("no loopback port");
    int port = std::stoi(server->origin().substr(server->origin().rfind(':') + 1));
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    double before = peak_rss_mib();
    std::uint64_t accepted = 0;
    timed(state, [&] { accepted = post_large_body(port); });
    state.counters["body_accepted_mib"] = static_cast<double>(accepted) / (1 << 20);
    state.counters["peak_rss_growth_mib"] = peak_rss_mib() - before;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RefuseLargeBody)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orlenta::bench
