/*
 * Decodes, classifies, lower-cases and cuts UTF-8 text with the help of ICU. The forward loops
 * share next_char, which moves the caller's byte offset past one character. Trimming and splitting
 * copy nothing: the views they return point into the caller's text, which must outlive them.
 */
#include "base/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace orlenta::text {

// `pos` must be below the text's size, because U8_NEXT reads the byte there before it checks
// anything; the loops here test that first.
char32_t next_char(std::string_view text, std::size_t& pos) {
    UChar32 c = 0;
    auto length = static_cast<int32_t>(text.size());
    auto i = static_cast<int32_t>(pos);
    U8_NEXT(text.data(), i, length, c);
    pos = static_cast<std::size_t>(i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void append_utf8(std::string& out, char32_t c) {
    char buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
    // U8_APPEND reports surrogates and values above U+10FFFF as errors; `out` is then left as it
    // was.
    if (error) return;
    out.append(buffer, static_cast<std::size_t>(length));
}

std::string_view trim(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end) {
        std::size_t next = start;
        if (!u_isUWhiteSpace(static_cast<UChar32>(next_char(text, next)))) break;
        start = next;
    }
    // Walks back from the end by whole characters. Blank text never enters this loop, as the first
    // one has already brought `start` up to `end`. A malformed sequence counts as text and stops
    // the trimming.
    while (end > start) {
        auto prev = static_cast<int32_t>(end);
        UChar32 c = 0;
        U8_PREV(text.data(), 0, prev, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = static_cast<std::size_t>(prev);
    }
    return text.substr(start, end - start);
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = std::string_view::npos;
    for (std::size_t pos = 0; pos < text.size();) {
        // Keeps the offset before decoding, since a piece ends where the space begins: in "a b"
        // the space is at 1 and the piece is bytes 0 to 1.
        auto at = pos;
        bool space = u_isUWhiteSpace(static_cast<UChar32>(next_char(text, pos)));
        if (space && start != std::string_view::npos) {
            pieces.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = at;
        }
    }
    if (start != std::string_view::npos) pieces.push_back(text.substr(start));
    return pieces;
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    auto u = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
    auto category = u_charType(u);
    // Adds numbers that are not Alphabetic, such as "½".
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

char32_t lower_first(char32_t c) {
    if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
    if (c == 0x0130) return U'i';
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

void append_lower(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c >= U'A' && c <= U'Z' ? c + 32 : c));
        return;
    }
    // The one unconditional lower-case mapping to more than one character.
    if (c == 0x0130) {
        out += "i\u0307";
        return;
    }
    append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
}

std::string lower_each(std::string_view text) {
    std::string out;
    // Only a starting size: U+0130 takes two bytes and its mapping three, so the result can
    // outgrow the text.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) append_lower(out, next_char(text, pos));
    return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // A last line without a line feed is taken as it is, so a carriage return at its end
            // stays.
            lines.push_back(text.substr(start));
            break;
        }
        auto line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // For "a\r\n\nb\n" the lines are "a", "" and "b"; `start` then equals the size and the
        // loop ends.
        start = end + 1;
    }
    return lines;
}

}  // namespace orlenta::text
