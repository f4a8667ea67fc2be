#pragma once
// The host side of the update flow: check the manifest, download and verify the package, install.
// Found updates and downloaded packages are resources the page refers to by id.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.hpp"
#include "base/json.hpp"
#include "services/updater/fetcher.hpp"
#include "services/updater/installer.hpp"
#include "services/updater/manifest.hpp"

namespace orlenta::updater {

struct UpdaterConfig {
    std::vector<std::string> endpoints;  // HTTPS addresses, tried in order
    std::string pubkey;                  // base64 of the minisign public-key text
    Platform platform;
};

class UpdaterHost {
public:
    UpdaterHost(UpdaterConfig config, std::shared_ptr<Fetcher> fetcher, std::shared_ptr<Installer> installer);
    ~UpdaterHost();

    // Null when there is no update; otherwise {rid, currentVersion, version, date, body, rawJson}.
    // Every failure is logged here, once per endpoint.
    AppResult<Json> check(std::chrono::milliseconds timeout);
    // Downloads the update's package and verifies its signature; answers the package's id.
    // Sends {"event":"Started"|"Progress"|"Finished", "data"} messages through `send`.
    AppResult<std::uint64_t> download(std::uint64_t update_rid, const std::function<void(const Json&)>& send);
    // Runs the installer on a verified package of that update.
    AppResult<void> install(std::uint64_t update_rid, std::uint64_t package_rid);
    // Closing an update closes its package first. Unknown ids are refused.
    AppResult<void> close(std::uint64_t rid);

private:
    struct Update {
        Release release;
        std::optional<std::uint64_t> package;
    };
    struct Package {
        std::filesystem::path folder;  // private temporary folder holding the one file
        std::filesystem::path file;
    };

    struct Found {
        Release release;
        Json manifest;
    };
    AppResult<std::optional<Found>> check_endpoint(const std::string& endpoint, std::chrono::milliseconds timeout);
    void drop_package(std::uint64_t rid);

    UpdaterConfig config_;
    std::shared_ptr<Fetcher> fetcher_;
    std::shared_ptr<Installer> installer_;
    std::mutex mutex_;
    std::uint64_t next_rid_ = 1;
    std::map<std::uint64_t, Update> updates_;
    std::map<std::uint64_t, Package> packages_;
};

}  // namespace orlenta::updater
