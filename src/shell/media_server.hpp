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
// only our pages learn it, so other programs on the machine cannot read the library through it. A
// request must name the bound address in its Host header (no DNS rebinding) and be GET or HEAD.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orlenta::shell {

using AssetRoots = std::function<std::vector<std::filesystem::path>()>;

class MediaServer {
public:
    // Nullptr when no loopback port could be opened.
    static std::unique_ptr<MediaServer> start(AssetRoots roots);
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
