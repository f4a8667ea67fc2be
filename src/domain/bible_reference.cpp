/*
 * Parses a typed Bible reference by splitting it into a book part and a number part. The book part
 * is folded to plain letters and digits and looked up in an index built with the same folding, so
 * both sides must keep using fold_name. The rest goes to a Reader, which moves one cursor forward,
 * collects segments as it recognises them and hands the list over when the text is used up. Faults
 * travel back as error values through std::expected.
 */
#include "domain/bible_reference.hpp"

#include <algorithm>
#include <utility>

#include "base/unicode_text.hpp"
#include "domain/bible_books.hpp"

namespace orlenta::bible_reference {
namespace {

using Kind = ReferenceError::Kind;
using Result = std::expected<ParsedReference, ReferenceError>;

constexpr std::uint32_t kMaxNumber = 65535;

// É is lowered to é and then mapped to e. Characters outside the table come back without that
// mapping, and fold_name drops those that are not a to z or a digit.
char32_t fold_char(char32_t c) {
    if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
    if (c < 0xC0) return c;
    c = text::lower_first(c);
    switch (c) {
    case U'à': case U'á': case U'â': case U'ä': return U'a';
    case U'è': case U'é': case U'ê': case U'ë': return U'e';
    case U'ì': case U'í': case U'î': case U'ï': return U'i';
    case U'ñ': return U'n';
    case U'ò': case U'ó': case U'ô': case U'ö': return U'o';
    case U'ù': case U'ú': case U'û': case U'ü': return U'u';
    default: return c;
    }
}

// The names of a book in index order: Spanish, English, OSIS, USFM, then the aliases.
template <class F>
void each_name(const bible::BookInfo& info, F&& visit) {
    visit(info.name_es);
    visit(info.name_en);
    visit(info.osis);
    visit(info.usfm);
    std::string_view aliases = info.aliases;
    while (!aliases.empty()) {
        auto bar = aliases.find('|');
        visit(aliases.substr(0, bar));
        if (bar == std::string_view::npos) break;
        aliases.remove_prefix(bar + 1);
    }
}

// keys maps a folded name to its book number, from 1 up. The two lists serve the prefix search and
// have one entry per book, so position i belongs to book i + 1.
struct Index {
    std::unordered_map<std::string, std::uint8_t> keys;
    std::vector<std::string> names_es;
    std::vector<std::string> names_en;
};

const Index& index() {
    static const Index built = [] {
        Index out;
        for (std::size_t i = 0; i < bible::kBookCount; ++i) {
            auto book = static_cast<std::uint8_t>(i + 1);
            each_name(bible::CANONICAL_BOOKS[i], [&](std::string_view name) {
                auto key = fold_name(name);
                // emplace leaves an existing key alone, so when two books share a folded name the
                // lower-numbered one keeps it.
                if (!key.empty()) out.keys.emplace(std::move(key), book);
            });
            out.names_es.push_back(fold_name(bible::CANONICAL_BOOKS[i].name_es));
            out.names_en.push_back(fold_name(bible::CANONICAL_BOOKS[i].name_en));
        }
        // Roman-numeral forms come after every listed name, so a listed name always wins.
        static constexpr std::string_view kRoman[] = {"i", "ii", "iii"};
        for (std::size_t i = 0; i < bible::kBookCount; ++i) {
            auto book = static_cast<std::uint8_t>(i + 1);
            each_name(bible::CANONICAL_BOOKS[i], [&](std::string_view name) {
                auto key = fold_name(name);
                if (key.empty() || key[0] < '1' || key[0] > '3') return;
                // A key "2co" adds "iico" unless a name already holds it, so that "II Co" is found
                // as well.
                out.keys.emplace(std::string(kRoman[key[0] - '1']) + key.substr(1), book);
            });
        }
        return out;
    }();
    return built;
}

bool is_dash(char32_t c) { return c == U'-' || c == U'\u2013' || c == U'\u2014'; }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The rest of the input after the book, read by the grammar's tokens.
class Reader {
public:
    // The view does not own its text, so the input must outlive the Reader.
    Reader(std::uint8_t book, std::string_view text) : book_(book), text_(text) {}

    Result chapter_part();

private:
    bool at_end() const { return pos_ >= text_.size(); }
    char32_t peek() const {
        auto at = pos_;
        return at_end() ? U'\0' : text::next_char(text_, at);
    }
    void advance() { (void)text::next_char(text_, pos_); }
    void skip_space() {
        while (!at_end() && text::is_white_space(peek())) advance();
    }
    std::expected<std::uint16_t, ReferenceError> number();
    Result verse_items(std::uint16_t chapter, std::optional<std::uint16_t> first_verse);
    Result finish();
    Result fail(Kind kind, std::string payload = {}) const { return std::unexpected(ReferenceError{kind, std::move(payload)}); }

    std::uint8_t book_;
    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Segment> segments_;
};

// Digit runs of any length: the value saturates past the limit instead of overflowing.
std::expected<std::uint16_t, ReferenceError> Reader::number() {
    skip_space();
    auto start = pos_;
    std::uint32_t value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
        // Capping at 65536 on each digit keeps the next step at 655369 or less, well within 32
        // bits. "70000" ends as 65536 and is refused below.
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(text_[pos_] - '0'), kMaxNumber + 1);
        ++pos_;
    }
    // This kind is also the answer when a verse is expected but no digit follows, as in "Jn 3:".
    if (pos_ == start) return std::unexpected(ReferenceError{Kind::MissingChapter, {}});
    if (value == 0 || value > kMaxNumber)
        return std::unexpected(ReferenceError{Kind::InvalidReference, std::string(text_.substr(start, pos_ - start))});
    return static_cast<std::uint16_t>(value);
}

Result Reader::chapter_part() {
    skip_space();
    if (at_end()) return fail(Kind::MissingChapter);
    auto n = number();
    if (!n) return std::unexpected(n.error());
    // In a one-chapter book a lone number is a verse. With Jude in the list, "Jude 5" becomes 1:5,
    // while "Jude 1:5" has the colon and goes on as chapter 1.
    if (std::ranges::find(bible::SINGLE_CHAPTER_BOOKS, book_) != bible::SINGLE_CHAPTER_BOOKS.end()) {
        skip_space();
        if (at_end() || peek() != U':') return verse_items(1, *n);
    }
    skip_space();
    if (at_end()) {
        // A segment without verses stands for the whole chapter, so "Salmo 23" runs from 23 to 23.
        segments_.push_back({*n, std::nullopt, *n, std::nullopt});
        return ParsedReference{book_, std::move(segments_)};
    }
    auto c = peek();
    if (is_dash(c)) {
        advance();
        auto m = number();
        if (!m) return std::unexpected(m.error());
        if (*m < *n) return fail(Kind::ReversedRange);
        segments_.push_back({*n, std::nullopt, *m, std::nullopt});
        return finish();
    }
    if (c == U':' || c == U'.') {
        advance();
        return verse_items(*n, std::nullopt);
    }
    // A digit here can only come after white space, so "Jn 3 16" reads as 3:16.
    if (is_digit(c)) return verse_items(*n, std::nullopt);
    segments_.push_back({*n, std::nullopt, *n, std::nullopt});
    return finish();
}

// Handles one item per pass: a verse, a verse range, a range into another chapter, or a chapter
// number that changes what follows. first_verse is a number that chapter_part has already
// consumed.
Result Reader::verse_items(std::uint16_t chapter, std::optional<std::uint16_t> first_verse) {
    auto pending = first_verse;
    for (;;) {
        std::uint16_t verse = 0;
        if (pending) {
            verse = *std::exchange(pending, std::nullopt);
        } else {
            auto v = number();
            if (!v) return std::unexpected(v.error());
            verse = *v;
        }
        // The chapter for the item after this one. It changes only after a range written with an
        // end chapter: "Jn 3:16-4:2,5" gives 3:16 to 4:2 and then 4:5.
        std::uint16_t next_chapter = chapter;
        skip_space();
        if (!at_end() && is_dash(peek())) {
            advance();
            auto w = number();
            if (!w) return std::unexpected(w.error());
            skip_space();
            if (!at_end() && peek() == U':') {
                advance();
                auto x = number();
                if (!x) return std::unexpected(x.error());
                // The end verse is compared with the start only inside one chapter: 3:16-4:2
                // passes, 3:16-3:10 does not.
                if ((*w == chapter && *x < verse) || *w < chapter) return fail(Kind::ReversedRange);
                segments_.push_back({chapter, verse, *w, *x});
                next_chapter = *w;
            } else {
                if (*w < verse) return fail(Kind::ReversedRange);
                segments_.push_back({chapter, verse, chapter, *w});
            }
        } else if (!at_end() && peek() == U':') {
            // In "Jn 3:16; 4:2" the 4 is first read as a verse; the colon makes it the chapter,
            // and the next pass reads the 2. No segment is added for the 4 itself.
            advance();
            chapter = verse;  // the number was a chapter
            continue;
        } else {
            segments_.push_back({chapter, verse, chapter, verse});
        }
        skip_space();
        if (at_end()) return ParsedReference{book_, std::move(segments_)};
        auto c = peek();
        if (c != U',' && c != U';') return finish();
        advance();
        skip_space();
        // A separator promises another number, so a trailing one as in "Jn 3:16," is an error
        // instead of being ignored.
        if (at_end() || !is_digit(peek())) return fail(Kind::InvalidReference, "coma sin número");
        chapter = next_chapter;
    }
}

// Shared ending for the paths where no more items are expected: with only white space left the
// segments are returned, otherwise the unread text becomes the payload, "abc" for "Jn 3:16 abc".
Result Reader::finish() {
    skip_space();
    if (at_end()) return ParsedReference{book_, std::move(segments_)};
    return fail(Kind::InvalidReference, std::string(text::trim(text_.substr(pos_))));
}

}  // namespace

std::optional<std::string> error_text(const ReferenceError& error) {
    switch (error.kind) {
    case Kind::MissingChapter: return "falta el capítulo";
    case Kind::InvalidReference: return "referencia no válida: " + error.payload;
    case Kind::ReversedRange: return "el rango está al revés";
    case Kind::EmptyInput:
    case Kind::BookNotFound: break;
    }
    return std::nullopt;
}

// "1ª Corintios" folds to "1corintios": the ordinal sign, the space and the capital all go. Each
// kept character is one byte, so the reserved size is enough.
std::string fold_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        auto c = fold_char(text::next_char(text, pos));
        if ((c >= U'a' && c <= U'z') || is_digit(c)) out.push_back(static_cast<char>(c));
    }
    return out;
}

const std::unordered_map<std::string, std::uint8_t>& book_index() { return index().keys; }

std::optional<std::uint8_t> find_book(std::string_view text) {
    auto key = fold_name(text);
    if (key.empty()) return std::nullopt;
    const auto& idx = index();
    if (auto it = idx.keys.find(key); it != idx.keys.end()) return it->second;
    if (key.size() < 3) return std::nullopt;
    std::optional<std::uint8_t> found;
    for (std::size_t i = 0; i < bible::kBookCount; ++i) {
        if (!idx.names_es[i].starts_with(key) && !idx.names_en[i].starts_with(key)) continue;
        // A second matching book makes the prefix ambiguous and gives nothing. A book whose
        // Spanish and English names both match is counted once, as both are tested in one step.
        if (found) return std::nullopt;
        found = static_cast<std::uint8_t>(i + 1);
    }
    return found;
}

Result parse(std::string_view input) {
    auto text = text::trim(input);
    if (text.empty()) return std::unexpected(ReferenceError{Kind::EmptyInput, {}});
    // The book part ends at the first digit or ":" that comes after a letter.
    std::size_t split = text.size();
    // Lets a leading number stay with the book: "1 Co 13:4-7" splits before 13, not before 1. With
    // no split point the whole text is the book part and the Reader gets an empty rest.
    bool letter_seen = false;
    for (std::size_t pos = 0; pos < text.size();) {
        auto at = pos;
        auto c = text::next_char(text, pos);
        if (letter_seen && (is_digit(c) || c == U':')) {
            split = at;
            break;
        }
        if (text::is_alphabetic(c)) letter_seen = true;
    }
    auto book_part = text.substr(0, split);
    auto book = find_book(book_part);
    if (!book) return std::unexpected(ReferenceError{Kind::BookNotFound, std::string(text::trim(book_part))});
    return Reader(*book, text.substr(split)).chapter_part();
}

}  // namespace orlenta::bible_reference
