/*
 * Connects the backup and restore services to the commands, giving them the program's folders and
 * turning their errors into command errors. Creating, inspecting and staging all answer through
 * the same manifest conversion. Starting fresh is the one operation here that first closes the
 * database connections, because it sets the live files aside.
 */
#include "commands/system/system_commands.hpp"

#include <chrono>

#include "base/file_paths.hpp"
#include "services/backup.hpp"
#include "services/restore.hpp"

namespace orlenta::commands::system {
namespace {

// The manifest is written as text by its own serializer and parsed back, so the reply has the same
// fields as that text.
AppResult<Json> manifest_result(const std::expected<backup::BackupManifest, BackupError>& manifest) {
    if (!manifest) return std::unexpected(to_app_error(manifest.error()));
    return Json::parse(backup::manifest_to_json(*manifest));
}

std::uint64_t now_seconds() {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // A clock set before 1970 gives 0; cast directly, -5 seconds would become
    // 18446744073709551611.
    return seconds.count() > 0 ? static_cast<std::uint64_t>(seconds.count()) : 0;
}

// Closes both connections so that no open handle keeps using the files about to be renamed;
// a database in write-ahead-log mode would otherwise go on writing into the renamed log.
AppResult<void> close_before_setting_aside(AppState& state) {
    for (auto* field : {&state.read_db, &state.db}) {
        auto guard = lock_state(*field);
        if (!guard) return std::unexpected(guard.error());
        **guard = std::nullopt;
    }
    return {};
}

}  // namespace

AppResult<Json> create_backup(AppHandle& app, const std::filesystem::path& path) {
    // Resolved first, so that the check below judges the very path that is written, not the one
    // the caller passed.
    auto target = backup::backup_target_path(path);
    if (auto allowed = files::check_write_target(target, app.data_dir(), app.log_dir()); !allowed)
        return std::unexpected(AppError::message(allowed.error()));
    return manifest_result(backup::write_backup(app.state(), {app.data_dir(), app.log_dir()}, target, config::kVersion));
}

AppResult<Json> inspect_backup(const std::filesystem::path& path) { return manifest_result(backup::validate_backup(path)); }

AppResult<Json> stage_restore(AppHandle& app, const std::filesystem::path& path) {
    return manifest_result(backup::stage_restore_files(path, app.data_dir()));
}

void cancel_restore(AppHandle& app) { backup::cancel_restore(app.data_dir()); }

AppResult<void> start_fresh(AppHandle& app) {
    // If a connection cannot be closed, the files stay where they are.
    if (auto closed = close_before_setting_aside(app.state()); !closed) return closed;
    if (auto done = backup::start_fresh(app.data_dir(), now_seconds()); !done)
        return std::unexpected(to_app_error(done.error()));
    return {};
}

}  // namespace orlenta::commands::system
