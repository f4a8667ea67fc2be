#pragma once
// Unicode helpers for lyrics and search text: white space, letters and digits, lower case.
#include <string>
#include <string_view>
#include <vector>

namespace orlenta::text {

// Leading and trailing characters with the White_Space property removed.
std::string_view trim(std::string_view text);

// The pieces between runs of White_Space characters; none when the text is blank.
std::vector<std::string_view> split_whitespace(std::string_view text);

// A letter or digit: the Alphabetic property, or a number (Nd, Nl, No).
bool is_alphanumeric(char32_t c);

// The Alphabetic and White_Space properties.
bool is_alphabetic(char32_t c);
bool is_white_space(char32_t c);

// The first character of the full lower-case mapping.
char32_t lower_first(char32_t c);

// The full lower-case mapping of one character, without context rules: U+0130 gives
// "i" followed by U+0307, and capital sigma is always the small sigma.
void append_lower(std::string& out, char32_t c);

// Every character lower-cased on its own by append_lower.
std::string lower_each(std::string_view text);

// Decodes the next character at `pos` and advances it; a malformed byte reads as U+FFFD.
char32_t next_char(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);

// Cut at each line feed, a carriage return before it dropped; a final line feed adds no
// empty line and an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace orlenta::text
