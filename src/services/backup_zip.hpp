#pragma once
// libzip pieces shared by the backup writer and reader.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <zip.h>

#include "base/app_error.hpp"

namespace orlenta::backup {

// 1980-01-01 00:00:00, the earliest zip date.
inline constexpr zip_uint16_t kDosTime = 0;
inline constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

BackupError io_error(int err);
BackupError io_error(const std::error_code& ec);
BackupError zip_error(zip_t* archive);
BackupError zip_error_code(int code);

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Where a source's read failed, so that the writer can give the system's text, not libzip's.
struct SourceFault {
    int err = 0;
};

// A source that reads the file in the writer's chunks when the archive is written, so that no
// file is ever held whole in memory. With `report_size` false libzip cannot know the size in
// advance and writes the entry with the large-file extension.
zip_source_t* file_source(zip_t* archive, const std::filesystem::path& path, std::uint64_t size, bool report_size,
                          std::shared_ptr<SourceFault> fault);

}  // namespace orlenta::backup
