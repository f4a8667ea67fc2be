#pragma once
// Small image files made in the test: headers only, never a real picture, or a picture that
// asks a decoder for far more than its size.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <webp/encode.h>

namespace orlenta::testing {

inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string png_chunk(const std::string& type, const std::string& data) {
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// A PNG signature, an IHDR of the given size and an empty IDAT: enough to learn the size, with
// no pixel data at all.
inline std::string png_header(std::uint32_t width, std::uint32_t height) {
    std::string ihdr = be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", "") +
           png_chunk("IEND", "");
}

inline std::string le_bytes(std::uint32_t value, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

inline std::string riff_chunk(const std::string& tag, const std::string& data) {
    return tag + le_bytes(static_cast<std::uint32_t>(data.size()), 4) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

// An animated WebP whose one frame is a single pixel on a canvas of the given size: a file of
// about a hundred bytes that asks the animation decoder for whole canvases. Empty if the
// encoder fails.
inline std::string animated_webp(std::uint32_t canvas_width, std::uint32_t canvas_height) {
    const std::uint8_t pixel[4] = {10, 20, 30, 255};
    std::uint8_t* encoded = nullptr;
    auto size = WebPEncodeLosslessRGBA(pixel, 1, 1, 4, &encoded);
    if (size < 20) return {};
    std::string still(reinterpret_cast<char*>(encoded), size);
    WebPFree(encoded);
    std::string frame = still.substr(12);  // the VP8L chunk after "RIFF", the size and "WEBP"
    std::string vp8x = std::string(1, '\x12') + std::string(3, '\0') + le_bytes(canvas_width - 1, 3) +
                       le_bytes(canvas_height - 1, 3);
    std::string anim = le_bytes(0, 4) + le_bytes(0, 2);
    std::string anmf = std::string(12, '\0') + le_bytes(100, 3) + std::string(1, '\0') + frame;
    std::string body = "WEBP" + riff_chunk("VP8X", vp8x) + riff_chunk("ANIM", anim) + riff_chunk("ANMF", anmf);
    return "RIFF" + le_bytes(static_cast<std::uint32_t>(body.size()), 4) + body;
}

inline std::string jpeg_start() { return std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01", 18); }

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace orlenta::testing
