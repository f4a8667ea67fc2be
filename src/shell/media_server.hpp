#pragma once
// Local videos for the web views' media player, over loopback HTTP.
//
// WebKitGTK plays <video> through GStreamer, and it hands the player only http(s), blob, data and
// file addresses: an asset: address is refused before any byte is asked for (MediaError 4, "Requested
// protocol: asset (allowed: no)" in GST_DEBUG=webkitcommon:6), while fetch and <img> of the same
// address work. So videos are served here, by the same rules as the asset scheme: only files inside
// the asset scope, Range requests answered with 206 and streamed from the file, never read whole.
//
// The server listens on 127.0.0.1 only, at a free port, on a thread of its own. Each run has a
// random token that every address carries (http://127.0.0.1:<port>/<token>/<percent-encoded path>);
// only our pages learn it, and the log never shows it. A request must name the bound address in its
// Host header (no DNS rebinding) and be a GET or HEAD without a body.
//
// Any program on the machine, and any web page in a browser on it, can reach the port, so what a
// client can cost is bounded: a request body is never read (the request is refused from its head),
// the head has a size limit and a time limit, open connections have a cap, and a refusal closes its
// connection.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orlenta::shell {

using AssetRoots = std::function<std::vector<std::filesystem::path>()>;

struct MediaServerLimits {
    // Open connections. At the cap a new connection takes the place of the one that has waited
    // longest for a request; when every connection is answering, the new one is closed at once.
    std::size_t connections = 32;
    // To send a whole request head, counted from the connection or from the end of the previous
    // answer; a connection that takes longer is closed.
    std::chrono::milliseconds request_time{10000};
    // The request line and all header lines together.
    std::size_t head_bytes = 8 * 1024;
};

class MediaServer {
public:
    // Nullptr when no loopback port could be opened.
    static std::unique_ptr<MediaServer> start(AssetRoots roots, MediaServerLimits limits = {});
    ~MediaServer();
    MediaServer(const MediaServer&) = delete;
    MediaServer& operator=(const MediaServer&) = delete;

    // "http://127.0.0.1:<port>", for the pages' media-src.
    const std::string& origin() const;
    // The origin, the token and a slash: a file's address is this plus its percent-encoded path.
    const std::string& base() const;

    struct Impl;

private:
    explicit MediaServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The policy with the media origin added to its media-src directive (or a media-src directive
// added when it has none).
std::string with_media_source(std::string_view csp, std::string_view origin);

}  // namespace orlenta::shell
