/*
 * Writes small media files to a given path and reads back simple facts about what a test produced.
 * The gradient, flat-colour and still WebP images go through real encoders, while the GIF and the
 * truncated PNG are put together byte by byte. A failed encode is reported through gtest inside
 * the helper, so callers need no return value to check.
 */
#pragma once
// Small images made on the spot for the intake tests, in each format the library takes.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <webp/encode.h>

#include "support/image_fixtures.hpp"

namespace orlenta::media_testing {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact on each platform, and an existing file is replaced. The parent
// folder must exist beforehand, since opening a stream does not create it.
inline void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A gradient, or one colour with the given alpha when `alpha` is set.
inline void write_pixbuf(const fs::path& path, const char* type, int width, int height, bool with_alpha = false,
                         std::uint32_t rgba = 0) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, with_alpha, 8, width, height);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows may carry padding at the end, so the row offset comes from the stride and not
            // from width times channels.
            guchar* p = pixels + y * stride + x * channels;
            if (with_alpha) {
                // The colour is packed as 0xRRGGBBAA: 0xff000080 gives red 255, green 0, blue 0,
                // alpha 128.
                p[0] = rgba >> 24, p[1] = (rgba >> 16) & 0xff, p[2] = (rgba >> 8) & 0xff, p[3] = rgba & 0xff;
            } else {
                // The max keeps an image one pixel wide or high from dividing by zero. With width
                // 3 the red values are 0, 127 and 255.
                p[0] = guchar(x * 255 / std::max(1, width - 1)), p[1] = guchar(y * 255 / std::max(1, height - 1)), p[2] = 90;
            }
        }
    GError* error = nullptr;
    bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, nullptr);
    // An EXPECT and not an ASSERT, which would return here and leak the error and the pixbuf.
    EXPECT_TRUE(saved) << (error ? error->message : "");
    if (error) g_error_free(error);
    g_object_unref(pixbuf);
}

inline void write_webp(const fs::path& path, int width, int height) {
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3, 120);
    std::uint8_t* out = nullptr;
    auto size = WebPEncodeRGB(rgb.data(), width, height, width * 3, 80, &out);
    ASSERT_GT(size, 0u);
    write_bytes(path, std::string(reinterpret_cast<char*>(out), size));
    // The encoder allocated this buffer, so it has to be released with the library's own function.
    WebPFree(out);
}

// An animation whose one frame is a single pixel on a canvas of the given size.
inline void write_animated_webp(const fs::path& path, std::uint32_t canvas_width, std::uint32_t canvas_height) {
    auto bytes = testing::animated_webp(canvas_width, canvas_height);
    ASSERT_FALSE(bytes.empty());
    write_bytes(path, bytes);
}

// A 1 × 1 GIF.
inline void write_gif(const fs::path& path) {
    static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                         0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                         0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    write_bytes(path, std::string(reinterpret_cast<const char*>(kGif), sizeof kGif));
}

// Only the signature and the header chunk: the size is readable, the pixels are not there.
inline void write_png_header(const fs::path& path, std::uint32_t width, std::uint32_t height) {
    // The explicit length matters: the literal contains zero bytes, and without it the string
    // would stop at the first one.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores its numbers with the high byte first: 20000 is written as 00 00 4e 20.
    for (auto v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += char((v >> shift) & 0xff);
    bytes += std::string("\x08\x02\0\0\0\0\0\0\0", 9);
    write_bytes(path, bytes);
}

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// Asks only for the dimensions, without loading the whole image.
inline Size image_size(const fs::path& path) {
    Size size;
    gdk_pixbuf_get_file_info(path.c_str(), &size.width, &size.height);
    return size;
}

// Counts direct children only. A folder that is missing or unreadable gives 0, the same as an
// empty one.
inline std::size_t files_in(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) ++count;
    return count;
}

}  // namespace orlenta::media_testing
