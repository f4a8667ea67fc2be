#pragma once
// Image reading for the media intake: the format by magic bytes (the extension as fallback),
// dimensions from the header without decoding, decoding under a memory cap, a triangle-filter
// resize and JPEG encoding. Only the loader of the sniffed format ever sees an outside file.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orlenta::media_files {

enum class ImageFormat { Png, Jpeg, Gif, Bmp, Webp };

inline constexpr std::uint64_t kDecodeMemoryLimit = 1ULL << 30;  // 1 GiB of pixels
inline constexpr std::uint64_t kMaxWholeFileRead = 256ULL << 20;  // formats decoded from memory

// An opened image: the file, its format and the decoding limit.
struct ImageReader {
    std::filesystem::path path;
    ImageFormat format;
    std::uint64_t memory_limit = kDecodeMemoryLimit;
};

// Failures of opening or reading the file give the system's text.
std::expected<ImageReader, std::string> open_image_reader(const std::filesystem::path& path);

struct Dimensions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What the header tells besides the size: the coefficient planes a JPEG decoder keeps whole
// (none for a single interleaved baseline scan) and whether a WebP is an animation.
struct ImageHeader {
    Dimensions size;
    std::uint32_t coefficient_planes = 0;
    bool animated = false;
};
// From the header only; the error is the decoder's text.
std::expected<Dimensions, std::string> read_image_dimensions(const ImageReader& reader);

// The memory a decode holds at once, at most: the decoder's own buffers, the picture it hands
// over, an oriented copy and the RGB result, from the header alone. The decoding cap and the
// decode budget both count this.
std::expected<std::uint64_t, std::string> decode_cost(const ImageReader& reader,
                                                      std::optional<Dimensions> at_least = std::nullopt);

// 8-bit RGB, rows packed.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// The whole image (the first frame of an animation), alpha dropped without blending, turned
// as its orientation tag says. With `at_least`, a JPEG may come back smaller, but never below
// that size. The error is the decoder's text.
std::expected<RgbImage, std::string> decode_image(const ImageReader& reader,
                                                  std::optional<Dimensions> at_least = std::nullopt);

// Separable triangle (linear) filter; enlarges as well as shrinks.
RgbImage resize_triangle(const RgbImage& image, std::uint32_t width, std::uint32_t height);

// JPEG of the given quality, written through a temporary file and renamed into place.
std::expected<void, std::string> write_jpeg(const RgbImage& image, const std::filesystem::path& path, int quality);

}  // namespace orlenta::media_files
