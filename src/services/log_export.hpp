#pragma once
// Packs the log files into one zip archive for support.
#include <cstdint>
#include <expected>
#include <filesystem>

#include "base/app_error.hpp"

namespace orlenta::backup {

// The chosen path, with ".zip" added when its file name has no extension.
std::filesystem::path log_archive_path(const std::filesystem::path& chosen);

// Writes every "*.log" file under `log_dir` into a new archive at `target` (replacing it whole,
// or leaving it untouched on failure) and answers how many files it holds. A target that the
// shared rule for chosen targets refuses is refused before anything is written.
std::expected<std::uint64_t, BackupError> export_logs(const std::filesystem::path& log_dir,
                                                      const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& target);

}  // namespace orlenta::backup
