#include "domain/fts_match.hpp"

#include "base/unicode_text.hpp"

namespace orlenta::fts {

std::vector<std::string_view> match_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = std::string_view::npos;
    for (std::size_t pos = 0; pos < text.size() && words.size() < kMaxMatchWords;) {
        auto at = pos;
        auto c = text::next_char(text, pos);
        bool word_char = c == U'\'' || text::is_alphanumeric(c);
        if (word_char && start == std::string_view::npos) start = at;
        if (!word_char && start != std::string_view::npos) {
            words.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        }
    }
    if (start != std::string_view::npos && words.size() < kMaxMatchWords) words.push_back(text.substr(start));
    return words;
}

std::optional<std::string> build_match_expression(std::string_view text) {
    auto words = match_words(text);
    if (words.empty()) return std::nullopt;
    std::string expression;
    for (auto word : words) {
        if (!expression.empty()) expression += " AND ";
        expression += '"';
        expression += word;
        expression += "\"*";
    }
    return expression;
}

}  // namespace orlenta::fts
