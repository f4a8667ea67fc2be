#pragma once
// The zip side of the service archive, over libzip: reading entries checked against their raw
// central-directory names, and writing the archive through a temporary file in the target folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/target_folder.hpp"
#include "domain/service_archive_manifest.hpp"

struct zip;

namespace orlenta::service_archive {

struct ZipEntry {
    std::uint64_t index = 0;  // libzip's index
    std::string raw_name;     // every byte of the stored name
    bool link = false;        // a Unix symbolic link
};

class ZipReader {
public:
    // Opens the file and reads its directory. Names holding a NUL are left out of every lookup;
    // two names that come to the same path once normalised refuse the archive.
    static ArchiveResult<ZipReader> open(const std::filesystem::path& path);
    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    const ZipEntry* find(std::string_view name) const;
    std::optional<std::uint64_t> declared_size(const ZipEntry& entry) const;
    // "service.json", read within its cap.
    ArchiveResult<std::string> read_manifest_text() const;
    // Streams the entry into `target` (created or replaced) through a small buffer, checking the
    // byte count against the declared size and the CRC. The reason on failure; `target` removed.
    std::expected<std::uint64_t, std::string> extract(const ZipEntry& entry, const std::filesystem::path& target,
                                                      std::uint64_t cap) const;

private:
    explicit ZipReader(zip* archive) : archive_(archive) {}
    zip* archive_ = nullptr;
    std::vector<ZipEntry> entries_;
};

// One library file stored as one entry.
struct ZipFile {
    std::string entry;
    std::filesystem::path source;
};

// Writes the archive to a temporary file beside `target` and renames it into place: an older
// archive at the path stays whole until the new one is complete. A target folder inside
// `keep_out` is refused when the writing starts and again before the rename. `on_file` is told
// after each media file went in (count written so far).
ArchiveResult<void> write_zip(const std::filesystem::path& target, const files::ProtectedFolders& keep_out,
                              const std::string& manifest, const std::vector<ZipFile>& files,
                              const std::function<void(std::size_t)>& on_file);

}  // namespace orlenta::service_archive
