// Serving a large video to the media player: the server streams it a chunk at a time, so the
// program's peak memory does not grow with the file.
#include <fcntl.h>
#include <unistd.h>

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

}  // namespace
}  // namespace orlenta::bench
