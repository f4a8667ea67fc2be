/*
 * Trims Unicode white space from both ends of a UTF-8 text and counts its code points, without
 * copying anything. trim_white_space decodes forwards from the start, then works backwards from
 * the end by finding where the last character begins. Its result is a view into the caller's text
 * and is valid only as long as that text.
 */
#include "services/white_space.hpp"

#include <cstdint>

namespace orlenta::services {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point starting at `at` and its length; length 0 for a malformed sequence.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) return {byte, 1};
    std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return {0, 0};
    // Keeps the lead byte's payload bits. For E2 80 83 the length is 3 and the mask 0x0F, giving
    // 2, then 0x80, then 0x2003, a white space.
    char32_t c = byte & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length};
}

// Start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) {
    // `end` must be above zero. The walk stops after four bytes, the longest sequence.
    std::size_t at = end - 1;
    while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [c, length] = decode_at(text, begin);
        if (length == 0 || !is_white_space(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        auto start = previous_start(text, end);
        auto [c, length] = decode_at(text, start);
        // A decoded character that stops short of `end` means stray continuation bytes follow it:
        // in 20 80 the space is kept along with them.
        if (length == 0 || start + length != end || !is_white_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace orlenta::services
