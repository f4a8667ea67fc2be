#pragma once
// The recursive file walk shared by the log export and the backup writer.
#include <expected>
#include <filesystem>
#include <vector>

#include "base/app_error.hpp"

namespace orlenta::backup {

// Appends the regular files under `folder`, depth first in listing order. A missing folder or a
// plain file adds nothing. Links are followed, but a folder already walked is never entered again;
// with `stay_within` set, a link that leads out of that folder is left out. The first listing
// error ends the walk; what was appended stays.
std::expected<void, BackupError> collect_files(const std::filesystem::path& folder,
                                               std::vector<std::filesystem::path>& files,
                                               const std::filesystem::path& stay_within = {});

}  // namespace orlenta::backup
