#pragma once
// Importing the church logo: a PNG (read up to its header only, never decoded) or an SVG (checked
// as text), copied into the church folder under a new name and recorded in the profile.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.hpp"
#include "domain/church_profile.hpp"

namespace orlenta {
struct AppState;
}

namespace orlenta::church_logo {

inline constexpr std::uint64_t kMaxPngBytes = 10485760;
inline constexpr std::uint64_t kMaxSvgBytes = 2097152;

// Formats told apart by their first bytes; Unknown when none matches.
enum class ImageFormat { Unknown, Png, Jpeg, Gif, WebP, Tiff, Dds, Bmp, Ico, Hdr, Avif, Exr, Qoi, Pnm, Farbfeld };
ImageFormat identify_format(std::string_view first_bytes);

struct Dimensions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A PNG's size from its signature and the chunks before the image data; the reader's error text
// otherwise. No pixel is decoded and no picture buffer is made.
std::expected<Dimensions, std::string> read_png_dimensions(const std::filesystem::path& path);

// "logo-" + a new UUID version 4 + "." + extension.
std::string new_logo_name(std::string_view extension);

// Checks a chosen file and writes its copy into `church_dir`: the logo to record.
AppResult<church::ChurchLogo> copy_checked_logo(const std::filesystem::path& church_dir,
                                                const std::filesystem::path& source);

// The whole import: check and copy, record under the main connection's lock, then delete the
// previous logo file; on a failed record the new copy is deleted instead.
AppResult<church::ChurchProfile> import_logo(const std::filesystem::path& church_dir,
                                             const std::filesystem::path& source, AppState& state);

// Deletes a logo file of the church folder, ignoring any failure; a name that is not a plain
// one is never joined to the folder.
void remove_logo_file(const std::filesystem::path& church_dir, const std::optional<std::string>& file);

// A stored logo checked like an import before it is drawn (a restored library brings files that
// were never imported here). The logo with the size its file holds; nothing when the file exists
// but fails a check. A missing file is left to the page, which simply shows no picture.
std::optional<church::ChurchLogo> checked_stored_logo(const std::filesystem::path& church_dir,
                                                      const church::ChurchLogo& logo);

}  // namespace orlenta::church_logo
