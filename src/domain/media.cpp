/*
 * Holds the rules a media file meets on intake and the JSON forms of the library's records. A path
 * is first made into valid text by path_text, from which its kind and display name are derived;
 * ContentHasher takes the file's bytes in pieces and yields its identity. The functions depend on
 * their arguments alone, and ContentHasher is the one type here that carries state between calls.
 */
#include "domain/media.hpp"

#include <algorithm>
#include <cmath>

#include "base/unicode_text.hpp"
#include "domain/song_json.hpp"

namespace orlenta::media {
namespace {

// Folds A to Z and compares other bytes exactly, so "Á" and "á" differ. Folding never changes the
// length, which makes the early size test valid.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::uint32_t scaled(std::uint32_t side, double ratio) {
    auto value = std::round(static_cast<double>(side) * ratio);  // halves away from zero
    // The floor of 1 keeps very thin images from losing a side: 10000 × 10 has ratio 0.036, and
    // 0.36 would round to 0.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(value));
}

}  // namespace

std::string_view kind_text(MediaKind kind) { return kind == MediaKind::Image ? "image" : "video"; }

// Optional fields go through opt_json, so their keys are present whether or not a value is set.
Json media_record_json(const MediaRecord& r) {
    using song_json::opt_json;
    Json out = Json::object();
    out["id"] = r.id;
    out["kind"] = r.kind;
    out["name"] = r.name;
    out["path"] = r.path;
    out["thumbPath"] = opt_json(r.thumb_path);
    out["width"] = opt_json(r.width);
    out["height"] = opt_json(r.height);
    out["sizeBytes"] = r.size_bytes;
    out["folderId"] = opt_json(r.folder_id);
    out["tags"] = r.tags;
    out["createdAt"] = r.created_at;
    return out;
}

Json media_folder_json(const MediaFolder& folder) {
    Json out = Json::object();
    out["id"] = folder.id;
    out["name"] = folder.name;
    out["count"] = folder.count;
    return out;
}

Json media_tag_count_json(const MediaTagCount& tag) {
    Json out = Json::object();
    out["tag"] = tag.tag;
    out["media"] = tag.media;
    return out;
}

Json media_usage_json(const MediaUsage& usage) {
    Json out = Json::object();
    out["services"] = usage.services;
    out["themes"] = usage.themes;
    return out;
}

Json media_import_report_json(const MediaImportReport& report) {
    Json out = Json::object();
    // The arrays are created before the loops so that an empty list still appears in the report.
    out["added"] = Json::array();
    for (const auto& r : report.added) out["added"].push_back(media_record_json(r));
    out["duplicates"] = Json::array();
    for (const auto& r : report.duplicates) out["duplicates"].push_back(media_record_json(r));
    out["failed"] = Json::array();
    for (const auto& f : report.failed) {
        Json failure = Json::object();
        failure["name"] = f.name;
        failure["reason"] = f.reason;
        out["failed"].push_back(std::move(failure));
    }
    return out;
}

// Continues from the stored hash, so the way a file is cut into pieces does not matter, but their
// order does.
void ContentHasher::update(std::span<const unsigned char> bytes) {
    std::uint64_t hash = hash_;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    hash_ = hash;
    size_ += bytes.size();
}

// Resets nothing: further updates continue the same hash, and another file needs a new hasher.
HashedFile ContentHasher::finish() const { return {hash_hex(hash_), size_}; }

std::string hash_hex(std::uint64_t hash) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kDigits[hash & 0xf];
    return out;
}

// Relies on native paths being narrow strings, as on POSIX. Where bytes were replaced, the result
// no longer names the file on disk, so use it for display and comparison, not for opening.
std::string path_text(const std::filesystem::path& path) {
    const std::string& raw = path.native();
    std::string out;
    out.reserve(raw.size());
    for (std::size_t pos = 0; pos < raw.size();) text::append_utf8(out, text::next_char(raw, pos));
    return out;
}

std::string lower_extension(const std::filesystem::path& path) {
    std::string name = path_text(path.filename());
    if (name == "..") return {};
    auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension. "a.tar.GZ" gives "gz", and "a." gives
    // an empty text.
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return ext;
}

// Goes by the extension alone and does not look at the content. A change to these lists also
// concerns kUnsupportedTypeText, which names the accepted types to the user.
std::optional<MediaKind> media_kind_for_path(const std::filesystem::path& path) {
    static constexpr std::string_view kImages[] = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
    static constexpr std::string_view kVideos[] = {"mp4", "mov", "m4v", "webm"};
    auto ext = lower_extension(path);
    if (std::ranges::find(kImages, ext) != std::end(kImages)) return MediaKind::Image;
    if (std::ranges::find(kVideos, ext) != std::end(kVideos)) return MediaKind::Video;
    return std::nullopt;
}

std::string display_name_for(const std::filesystem::path& path) {
    std::string name = path_text(path.filename());
    // Without this test ".." would be cut at its last dot and become ".".
    if (name == "." || name == "..") return name;
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::string escape_like(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::vector<std::string> normalize_tags(std::span<const std::string> tags) {
    std::vector<std::string> kept;
    for (const auto& tag : tags) {
        auto trimmed = text::trim(tag);
        if (trimmed.empty()) continue;
        // Compares with the tags already kept, so the first spelling and the order survive: "Paz",
        // " paz ", "", "Amor" gives "Paz", "Amor".
        bool seen = std::ranges::any_of(kept, [&](const std::string& k) { return ascii_equal_ignoring_case(k, trimmed); });
        if (!seen) kept.emplace_back(trimmed);
    }
    return kept;
}

PixelSize thumbnail_size(std::uint32_t width, std::uint32_t height) {
    if (width == kThumbnailBox && height == kThumbnailBox) return {width, height};
    // The smaller ratio makes both sides fit: 1920 × 1080 has 0.1875 and 0.333, so it becomes 360
    // × 203, from 202.5. Smaller images are enlarged: 100 × 50 becomes 360 × 180. Both sides must
    // be above zero, as they are divisors.
    double ratio = std::min(static_cast<double>(kThumbnailBox) / width, static_cast<double>(kThumbnailBox) / height);
    return {scaled(width, ratio), scaled(height, ratio)};
}

bool thumbnail_allowed(std::uint32_t width, std::uint32_t height) {
    // Widened before multiplying, since 65536 × 65536 would wrap to 0 in 32 bits and pass the
    // limit.
    return static_cast<std::uint64_t>(width) * height <= kMaxThumbnailPixels;
}

}  // namespace orlenta::media
