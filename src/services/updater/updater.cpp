/*
 * Carries an update through three calls linked by ids: check records the offered release, download
 * fetches and verifies its package, and install hands the verified file to the installer. Updates
 * and packages draw their ids from one counter, so an id names one or the other and close can tell
 * which. mutex_ guards both maps and that counter. It is not held while a package is fetched,
 * verified or installed, so an update may be closed meanwhile, and download looks it up again
 * before recording its result.
 */
#include "services/updater/updater.hpp"

#include <stdlib.h>


#include "base/log.hpp"
#include "services/updater/minisign.hpp"
#include "services/updater/semver.hpp"

namespace orlenta::updater {
namespace {

constexpr std::string_view kLogTarget = "orlenta::updater";

bool is_https(std::string_view address) {
    if (address.size() < 8) return false;
    std::string scheme(address.substr(0, 8));
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "https://";
}

std::expected<std::filesystem::path, std::string> make_private_folder() {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::unexpected(ec.message());
    // mkdtemp overwrites the six X in place, which is why it gets a writable string, and creates
    // the folder with access for the current user only.
    std::string templ = (base / "orlenta-update-XXXXXX").string();
    if (!::mkdtemp(templ.data())) return std::unexpected("no se pudo crear la carpeta temporal de la descarga");
    return std::filesystem::path(templ);
}

AppError failure(std::string text) { return AppError::framework(std::move(text)); }

// The signature covers the package's bytes, not the version it was offered under: the package
// must itself be the announced version, and newer than the running one.
std::expected<void, std::string> check_package_version(const std::string& package, const std::string& announced,
                                                       const std::string& running) {
    auto own = parse_semver(package);
    auto wanted = parse_semver(announced);
    // Text that does not parse counts as a mismatch. compare also looks at the build, so a package
    // 1.2.0+1 does not pass for an announced 1.2.0.
    if (!own || !wanted || compare(*own, *wanted) != 0)
        return std::unexpected("el paquete es de la versión " + package + ", no de la " + announced + " anunciada");
    auto current = parse_semver(running);
    // Equality is refused too: with 1.4.0 running, both 1.3.9 and 1.4.0 are turned down.
    if (!current || compare(*own, *current) <= 0)
        return std::unexpected("el paquete (versión " + package + ") no es más nuevo que la versión instalada " + running);
    return {};
}

}  // namespace

UpdaterHost::UpdaterHost(UpdaterConfig config, std::shared_ptr<Fetcher> fetcher, std::shared_ptr<Installer> installer)
    : config_(std::move(config)), fetcher_(std::move(fetcher)), installer_(std::move(installer)) {}

UpdaterHost::~UpdaterHost() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    for (auto& [rid, package] : packages_) std::filesystem::remove_all(package.folder, ec);
}

AppResult<std::optional<UpdaterHost::Found>> UpdaterHost::check_endpoint(const std::string& endpoint,
                                                              std::chrono::milliseconds timeout) {
    // Tested on the configured text before the placeholders are filled, so the scheme must be
    // written out there.
    if (!is_https(endpoint)) return std::unexpected(failure("la dirección de actualización no es HTTPS: " + endpoint));
    auto url = fill_placeholders(endpoint, config_.platform);
    auto response = fetcher_->get_json(url, timeout);
    if (!response) return std::unexpected(failure(response.error()));
    if (response->status == 204) {
        log::write(log::Level::Debug, kLogTarget, "update endpoint answered 204: no update");
        // An empty Found is a valid answer, not a failure: check stops at it and does not ask the
        // next endpoint. A manifest without a release for this platform ends the same way below.
        return std::optional<Found>{};
    }
    if (response->status < 200 || response->status > 299)
        return std::unexpected(failure("el servidor de actualizaciones respondió " + std::to_string(response->status)));
    auto manifest = parse_strict_json(response->body);
    if (!manifest) return std::unexpected(failure("el manifiesto de actualización no es JSON válido: " + manifest.error()));
    auto release = read_manifest(manifest->value, config_.platform);
    if (!release) return std::unexpected(failure(release.error()));
    if (!*release) return std::optional<Found>{};
    return Found{std::move(**release), std::move(manifest->value)};
}

AppResult<Json> UpdaterHost::check(std::chrono::milliseconds timeout) {
    // This message reaches the caller only when the list is empty; otherwise the failure of the
    // last endpoint tried replaces it.
    AppError last = failure("no hay ninguna dirección de actualización configurada");
    if (config_.endpoints.empty()) log::error(kLogTarget, last.detail);
    for (const auto& endpoint : config_.endpoints) {
        auto release = check_endpoint(endpoint, timeout);
        if (!release) {
            // Only the log gets the escaped detail; the error kept in `last` carries it unchanged.
            log::error(kLogTarget, "update endpoint " + endpoint + " failed: " + log::escape_controls(release.error().detail));
            last = std::move(release).error();
            continue;
        }
        if (!*release) return Json(nullptr);
        // Taken only after the endpoint has answered, so a slow server does not block the other
        // calls.
        std::lock_guard lock(mutex_);
        auto rid = next_rid_++;
        const auto& r = (*release)->release;
        Json reply = {{"rid", rid},
                      {"currentVersion", config_.platform.current_version},
                      {"version", r.version},
                      {"date", r.pub_date ? Json(*r.pub_date) : Json(nullptr)},
                      {"body", r.notes ? Json(*r.notes) : Json(nullptr)},
                      {"rawJson", (*release)->manifest}};
        updates_.emplace(rid, Update{r, std::nullopt});
        return reply;
    }
    return std::unexpected(std::move(last));
}

AppResult<std::uint64_t> UpdaterHost::download(std::uint64_t update_rid, const std::function<void(const Json&)>& send) {
    Release release;
    {
        std::lock_guard lock(mutex_);
        auto it = updates_.find(update_rid);
        if (it == updates_.end()) return std::unexpected(failure("la actualización ya no existe"));
        // Copied out so the download can run without the lock, even if the update is closed in the
        // meantime.
        release = it->second.release;
    }
    // Parsed before anything is created or fetched, so a bad key fails with no folder to clean up.
    auto key = parse_public_key(config_.pubkey);
    if (!key) return std::unexpected(failure(key.error()));
    auto folder = make_private_folder();
    if (!folder) return std::unexpected(failure(folder.error()));
    Package package{*folder, *folder / "orlenta-update.deb"};
    // Package does not remove its folder by itself, so the failure returns below call this first.
    // Once the package is in packages_, drop_package or the destructor takes over that duty.
    auto discard = [&] {
        std::error_code ec;
        std::filesystem::remove_all(package.folder, ec);
    };

    // contentLength is left out of "Started" when the length is unknown, so the page must cope
    // without a total.
    DownloadEvents events{
        .started = [&](std::optional<std::uint64_t> length) {
            Json data = Json::object();
            if (length) data["contentLength"] = *length;
            send(Json{{"event", "Started"}, {"data", data}});
        },
        .progress = [&](std::uint64_t n) { send(Json{{"event", "Progress"}, {"data", {{"chunkLength", n}}}}); },
    };
    if (auto got = fetcher_->download(release.url, package.file, kMaxPackageBytes, events); !got) {
        discard();
        return std::unexpected(failure(got.error()));
    }
    // Marks the end of the transfer only; the checks that follow can still make the call fail.
    send(Json{{"event", "Finished"}});
    // The signature is checked before the installer reads the version, so package_version works
    // only on bytes that match the configured key.
    if (auto verified = verify_file(package.file, release.signature, *key); !verified) {
        discard();
        return std::unexpected(failure(verified.error()));
    }
    auto version = installer_->package_version(package.file);
    if (!version) {
        discard();
        return std::unexpected(failure(version.error()));
    }
    if (auto newer = check_package_version(*version, release.version, config_.platform.current_version); !newer) {
        discard();
        return std::unexpected(failure(newer.error()));
    }

    std::lock_guard lock(mutex_);
    // Looked up again because the lock was released: if the update was closed during the download,
    // its package has no owner and is discarded.
    auto it = updates_.find(update_rid);
    if (it == updates_.end()) {
        discard();
        return std::unexpected(failure("la actualización ya no existe"));
    }
    // A repeated download replaces the earlier package, whose folder is removed and whose id stops
    // being valid.
    if (it->second.package) drop_package(*it->second.package);
    auto rid = next_rid_++;
    packages_.emplace(rid, std::move(package));
    it->second.package = rid;
    return rid;
}

AppResult<void> UpdaterHost::install(std::uint64_t update_rid, std::uint64_t package_rid) {
    std::filesystem::path file;
    {
        std::lock_guard lock(mutex_);
        auto it = updates_.find(update_rid);
        // The id must be the one recorded in this update, so another update's package is refused,
        // and so is any id while no download has completed.
        if (it == updates_.end() || it->second.package != package_rid || !packages_.contains(package_rid))
            return std::unexpected(failure("el paquete de la actualización ya no existe"));
        file = packages_.at(package_rid).file;
    }
    if (auto done = installer_->install(file); !done) return std::unexpected(failure(done.error()));
    return {};
}

AppResult<void> UpdaterHost::close(std::uint64_t rid) {
    std::lock_guard lock(mutex_);
    if (auto it = updates_.find(rid); it != updates_.end()) {
        if (it->second.package) drop_package(*it->second.package);
        updates_.erase(it);
        return {};
    }
    if (packages_.contains(rid)) {
        // The reference is cleared before the package goes, so no update is left pointing at an
        // erased id. The update itself stays and can be downloaded again.
        for (auto& [id, update] : updates_)
            if (update.package == rid) update.package.reset();
        drop_package(rid);
        return {};
    }
    return std::unexpected(failure("resource id " + std::to_string(rid) + " is invalid"));
}

// The caller must hold mutex_. An id that is already gone is ignored, and a folder that cannot be
// removed does not keep the record alive.
void UpdaterHost::drop_package(std::uint64_t rid) {
    auto it = packages_.find(rid);
    if (it == packages_.end()) return;
    std::error_code ec;
    std::filesystem::remove_all(it->second.folder, ec);
    packages_.erase(it);
}

}  // namespace orlenta::updater
