#pragma once
// HTTPS for the updater: a small interface, so tests can serve manifests and packages themselves.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orlenta::updater {

inline constexpr std::size_t kMaxManifestBytes = 1 << 20;
inline constexpr std::uint64_t kMaxPackageBytes = 1ull << 30;

struct HttpResponse {
    long status = 0;
    std::string body;
};

struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::uint64_t chunk_length)> progress;
};

class Fetcher {
public:
    virtual ~Fetcher() = default;
    // GET with Accept "application/json"; the body is capped at kMaxManifestBytes.
    virtual std::expected<HttpResponse, std::string> get_json(const std::string& url, std::chrono::milliseconds timeout) = 0;
    // Streams a 2xx body into `out` (created or truncated), capped at `max_bytes`.
    virtual std::expected<void, std::string> download(const std::string& url, const std::filesystem::path& out,
                                                      std::uint64_t max_bytes, const DownloadEvents& events) = 0;
};

// libcurl: HTTPS only, redirects included; the system's certificate store unless `ca_file` is given.
class CurlFetcher : public Fetcher {
public:
    explicit CurlFetcher(std::string user_agent, std::optional<std::filesystem::path> ca_file = std::nullopt);
    std::expected<HttpResponse, std::string> get_json(const std::string& url, std::chrono::milliseconds timeout) override;
    std::expected<void, std::string> download(const std::string& url, const std::filesystem::path& out,
                                              std::uint64_t max_bytes, const DownloadEvents& events) override;

private:
    std::string user_agent_;
    std::optional<std::filesystem::path> ca_file_;
};

}  // namespace orlenta::updater
