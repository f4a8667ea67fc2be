#pragma once
// Applying a library restore staged at the previous run.
#include <expected>
#include <filesystem>

#include "base/app_error.hpp"

namespace orlenta::backup {

// When "restore-pending" holds a database, moves the live database (with its "-wal" and "-shm"
// files), "media" and "church" into a fresh "pre-restore" and the staged ones into place, undoing
// every move on failure. Then removes "restore-pending". True when a restore was applied.
std::expected<bool, BackupError> apply_pending_restore(const std::filesystem::path& data_dir);

}  // namespace orlenta::backup
