#pragma once
// Turns a search text into an FTS5 match expression. Only quoted word runs reach the engine,
// so nothing the user types is read as full-text syntax.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlenta::fts {

inline constexpr std::size_t kMaxMatchWords = 12;

// The words of a search text: runs of letters, digits and apostrophes that hold at least one
// letter or digit, at most the first 12.
std::vector<std::string_view> match_words(std::string_view text);

// Words are runs of letters, digits and apostrophes; the first 12 become "word"* prefix terms
// joined with " AND ". Nothing when the text holds no word.
std::optional<std::string> build_match_expression(std::string_view text);

}  // namespace orlenta::fts
