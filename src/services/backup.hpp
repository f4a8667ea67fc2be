#pragma once
// The whole-library backup archive: writing it, checking it, and staging it for the next start.
//
// Entries, in order: "manifest.json" (deflated), "orlenta.db" (a VACUUM INTO copy, deflated),
// "media/…" (every file of the media store, thumbnails included, stored), "church/…" (deflated).
// Every entry carries the time 1980-01-01 00:00:00.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/app_error.hpp"
#include "base/target_folder.hpp"
#include "core/app_state.hpp"
#include "domain/backup_manifest.hpp"

namespace orlenta::backup {

// The chosen path with ".olbackup" added when its last component has no extension.
std::filesystem::path backup_target_path(const std::filesystem::path& chosen);

// Copies the database under the main connection's lock, then writes the archive without any lock
// to "<target without extension>.part" and renames it to `target` once complete. The library is
// read from `folders.data`; a target folder that is (or lies in) the data or log folder is refused
// when the writing starts and again before the rename.
std::expected<BackupManifest, BackupError> write_backup(AppState& state, const files::ProtectedFolders& folders,
                                                        const std::filesystem::path& target,
                                                        const std::string& app_version);

// Reads the archive's directory and manifest only.
std::expected<BackupManifest, BackupError> validate_backup(const std::filesystem::path& file);

struct StageOptions {
    std::chrono::milliseconds check_limit{std::chrono::minutes(2)};
    // Tests: called after each extracted entry, and before the staged folder is put in place.
    std::function<void(std::string_view step)> on_step;
};

// Validates the archive, extracts the database, media and church files into a working folder,
// checks the database, and only then renames the folder to "restore-pending".
std::expected<BackupManifest, BackupError> stage_restore_files(const std::filesystem::path& file,
                                                               const std::filesystem::path& data_dir,
                                                               const StageOptions& options = {});

// Removes "restore-pending"; every failure is ignored.
void cancel_restore(const std::filesystem::path& data_dir);

}  // namespace orlenta::backup
