#pragma once
// The job behind import_media: each file through the intake, into one of the report's three
// lists, with a progress message after each file in the order given.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/app_state.hpp"
#include "core/dispatcher.hpp"
#include "domain/media.hpp"

namespace orlenta::media_files {

struct ImportOptions {
    std::optional<std::int64_t> folder_id;
    // Files hashed, copied and thumbnailed at once; 0 means one per core. Database steps stay
    // serial, in path order, with the lock taken per file.
    unsigned workers = 0;
};

media::MediaImportReport import_media_files(AppState& state, const std::vector<std::filesystem::path>& paths,
                                            const ImportOptions& options, Channel* progress,
                                            const std::filesystem::path& media_dir);

}  // namespace orlenta::media_files
