/*
 * Turns typed text into a full-text match expression that asks for every collected word as a
 * prefix. Words are runs of letters, digits and apostrophes, so none can contain the double quote
 * that encloses it. They are views into the caller's text, which must outlive them.
 */
#include "domain/fts_match.hpp"

#include "base/unicode_text.hpp"

namespace orlenta::fts {

std::vector<std::string_view> match_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = std::string_view::npos;
    bool has_alnum = false;
    // A run of apostrophes alone is no word: it would match nothing, where every other text
    // without words matches everything.
    auto close = [&](std::size_t end) {
        if (has_alnum) words.push_back(text.substr(start, end - start));
        start = std::string_view::npos;
        has_alnum = false;
    };
    for (std::size_t pos = 0; pos < text.size() && words.size() < kMaxMatchWords;) {
        auto at = pos;
        auto c = text::next_char(text, pos);
        bool alnum = text::is_alphanumeric(c);
        bool word_char = c == U'\'' || alnum;
        if (word_char && start == std::string_view::npos) start = at;
        has_alnum = has_alnum || alnum;
        if (!word_char && start != std::string_view::npos) close(at);
    }
    // A word that runs to the end of the text has no following character to close it.
    if (start != std::string_view::npos && words.size() < kMaxMatchWords) close(text.size());
    return words;
}

std::optional<std::string> build_match_expression(std::string_view text) {
    auto words = match_words(text);
    if (words.empty()) return std::nullopt;
    std::string expression;
    // The text amor di gives "amor"* AND "di"*, so a half-typed last word can still match.
    for (auto word : words) {
        if (!expression.empty()) expression += " AND ";
        expression += '"';
        expression += word;
        expression += "\"*";
    }
    return expression;
}

}  // namespace orlenta::fts
