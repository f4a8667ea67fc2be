/*
 * Turns typed text into a full-text query in which every word must match as a prefix: amazing gra
 * becomes "amazing"* AND "gra"*.
 */
#include "db/fts_match.hpp"

#include "services/lyrics_text.hpp"

namespace orlenta::fts {

std::optional<std::string> build_match_expression(std::string_view text) {
    std::string expression;
    std::string word;
    std::size_t words = 0;
    auto flush = [&] {
        if (word.empty()) return;
        if (words > 0) expression += " AND ";
        expression += '"';
        expression += word;
        expression += "\"*";
        word.clear();
        ++words;
    };
    for (std::size_t pos = 0; pos < text.size() && words < kMaxMatchWords;) {
        auto start = pos;
        auto c = lyrics::next_char(text, pos);
        // Double quotes never enter a word, so the quoting added by flush cannot be broken.
        if (c == U'\'' || lyrics::is_alphanumeric(c)) word.append(text.substr(start, pos - start));
        else flush();
    }
    if (words < kMaxMatchWords) flush();
    // Blank or punctuation-only text gives no expression.
    if (words == 0) return std::nullopt;
    return expression;
}

}  // namespace orlenta::fts
