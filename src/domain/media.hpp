#pragma once
// Media library records, their JSON forms and the pure rules of the intake: kind by extension,
// display names, the content hash, LIKE escaping, tag lists and thumbnail sizes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace orlenta::media {

enum class MediaKind { Image, Video };

std::string_view kind_text(MediaKind kind);  // "image" or "video"

inline constexpr const char* kUnsupportedTypeText =
    "Tipo de archivo no admitido (imágenes png, jpg, webp, gif, bmp; videos mp4, webm, mov, m4v)";
inline constexpr const char* kMissingMediaText = "El medio no existe";

struct MediaRecord {
    std::int64_t id = 0;
    std::string kind;
    std::string name;
    std::string path;
    std::optional<std::string> thumb_path;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::int64_t size_bytes = 0;
    std::optional<std::int64_t> folder_id;
    std::vector<std::string> tags;
    std::int64_t created_at = 0;
};

struct MediaQuery {
    std::optional<std::string> text;
    std::optional<std::int64_t> folder_id;
    bool unfiled = false;
    std::optional<std::string> tag;
    std::optional<std::string> kind;
};

struct MediaFolder {
    std::int64_t id = 0;
    std::string name;
    std::int64_t count = 0;
};

struct MediaTagCount {
    std::string tag;
    std::int64_t media = 0;
};

struct MediaUsage {
    std::vector<std::string> services;
    std::vector<std::string> themes;
};

struct MediaUpdate {
    std::string name;
    std::optional<std::int64_t> folder_id;
    std::vector<std::string> tags;
};

// The content identity of a file: FNV-1a 64-bit over every byte, and the byte count.
struct HashedFile {
    std::string content_hash;
    std::uint64_t size_bytes = 0;
};

// A file placed in the media store, ready to become a row. Exactly one holder owns it: the
// insert, or the discard.
struct PreparedMedia {
    std::string content_hash;
    std::uint64_t size_bytes = 0;
    std::filesystem::path stored_path;
    std::string name;
    std::optional<std::filesystem::path> thumb_path;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    MediaKind kind = MediaKind::Image;
    bool owns_file = false;  // discarding deletes stored_path
};

struct MediaImportFailure {
    std::string name;
    std::string reason;
};

struct MediaImportReport {
    std::vector<MediaRecord> added;
    std::vector<MediaRecord> duplicates;
    std::vector<MediaImportFailure> failed;
};

Json media_record_json(const MediaRecord& record);
Json media_folder_json(const MediaFolder& folder);
Json media_tag_count_json(const MediaTagCount& tag);
Json media_usage_json(const MediaUsage& usage);
Json media_import_report_json(const MediaImportReport& report);

// FNV-1a, 64 bits.
class ContentHasher {
public:
    void update(std::span<const unsigned char> bytes);
    HashedFile finish() const;

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
    std::uint64_t size_ = 0;
};
std::string hash_hex(std::uint64_t hash);  // 16 lower-case digits

// A path as text: bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The lower-cased extension of the final component ("" when it has none; ".png" and ".." have none).
std::string lower_extension(const std::filesystem::path& path);
std::optional<MediaKind> media_kind_for_path(const std::filesystem::path& path);
// The file name without its last extension; a name whose only dot leads stays whole.
std::string display_name_for(const std::filesystem::path& path);

// Backslash before every %, _ and backslash, so each stands for itself under ESCAPE '\'.
std::string escape_like(std::string_view text);

// Trimmed, empty entries dropped, ASCII-case repeats dropped; first spelling kept.
std::vector<std::string> normalize_tags(std::span<const std::string> tags);

inline constexpr std::uint32_t kThumbnailBox = 360;
inline constexpr std::uint64_t kMaxThumbnailPixels = 100'000'000;

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};
// Fits width × height into the 360-pixel box, keeping the aspect ratio; halves round away from zero.
PixelSize thumbnail_size(std::uint32_t width, std::uint32_t height);
bool thumbnail_allowed(std::uint32_t width, std::uint32_t height);

}  // namespace orlenta::media
