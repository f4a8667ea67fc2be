#pragma once
// The media intake's file side: content hash, placing a file in the media store, thumbnails.
// Everything here blocks; callers run it off the UI and command threads and hold no lock.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "db/media_repo.hpp"
#include "db/repo_error.hpp"
#include "domain/media.hpp"

namespace orlenta::media_files {

using media::HashedFile;
using media::MediaKind;
using media::PreparedMedia;

inline std::optional<MediaKind> media_kind_for_path(const std::filesystem::path& path) {
    return media::media_kind_for_path(path);
}

// Streams the file through one 64 KiB buffer. Only regular files are read, so a pipe or a
// device named like a picture cannot stall the import.
db::RepoResult<HashedFile> hash_file(const std::filesystem::path& path);

struct ThumbnailOutcome {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool thumbnail_written = false;
};
// A JPEG of at most 360 × 360 (quality 75); images above 100 million pixels get none.
std::expected<ThumbnailOutcome, std::string> make_thumbnail(const std::filesystem::path& image,
                                                            const std::filesystem::path& thumbnail);

// Copies (or adopts) the file under a new UUID name and makes the thumbnail of an image. Every
// failure removes what was placed. A copy's hash and size are those of the bytes copied, which
// differ from `hashed` when the source changed after it was hashed.
db::RepoResult<PreparedMedia> prepare_media_file(const std::filesystem::path& media_dir,
                                                 const std::filesystem::path& source, std::optional<std::string> name,
                                                 bool copy, MediaKind kind, const HashedFile& hashed);

// True when the stored path names an entry directly inside `folder` (no "." or ".." last piece).
// The upkeep and the deletion touch no other stored path.
bool is_store_entry(const std::filesystem::path& stored, const std::filesystem::path& folder);

}  // namespace orlenta::media_files
