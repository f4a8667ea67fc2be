#pragma once
// Applying a library restore staged at the previous run, and setting a damaged library aside.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "base/app_error.hpp"

namespace orlenta::backup {

struct RestoreMove {
    std::filesystem::path from;
    std::filesystem::path to;
};

// The rename behind every move; tests put failures and crashes in its place.
using Renamer = std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;
std::error_code plain_rename(const std::filesystem::path& from, const std::filesystem::path& to);

// The two passes: the live "orlenta.db" (with "-wal" and "-shm"), "media" and "church" into
// `aside`, then the staged "orlenta.db", "media" and "church" into the data folder. Every move made
// is appended to `moves`; the first failure stops it.
std::expected<void, BackupError> swap_restore_entries(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& aside,
                                                      const std::filesystem::path& pending,
                                                      std::vector<RestoreMove>& moves,
                                                      const Renamer& rename = plain_rename);

// When "restore-pending" holds a database, swaps it in, keeping the replaced library in
// "pre-restore", and undoes every move on failure. Then removes "restore-pending". True when a
// restore was applied. A swap cut short by the end of the program (the file "restore-swap" records
// its plan) is first finished, when it was complete, or undone, and never wipes "pre-restore".
std::expected<bool, BackupError> apply_pending_restore(const std::filesystem::path& data_dir,
                                                       const Renamer& rename = plain_rename);

// Renames "orlenta.db" and its "-wal" and "-shm" files, those present, to
// "orlenta.corrupt-<seconds>.db", ".db-wal" and ".db-shm". The first failed rename ends it.
std::expected<void, BackupError> start_fresh(const std::filesystem::path& data_dir, std::uint64_t seconds);

// Whether a library set aside by start_fresh still lies in the data folder.
bool has_set_aside_library(const std::filesystem::path& data_dir);

}  // namespace orlenta::backup
