/*
 * Checks how typed Bible references become a book number and a list of segments, and how faulty
 * ones are reported. The book table is tested first, then the folding of names into lookup keys,
 * then the search that uses those keys, and on top of them the full parser, once over every name
 * in the table and once over chosen inputs. Results of the parser are compared or printed through
 * describe, so a failure shows readable text. Books count from 1 to 66, while the table itself is
 * indexed from 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "domain/bible_books.hpp"
#include "domain/bible_reference.hpp"

namespace orlenta {
namespace {

using bible_reference::ParsedReference;
using bible_reference::ReferenceError;
using bible_reference::Segment;
using Kind = ReferenceError::Kind;
constexpr std::nullopt_t none = std::nullopt;

// In these books a lone number after the name is a verse of chapter 1, so "Judas 5" means 1:5 and
// not chapter 5.
bool single_chapter(int book) { return book == 31 || book == 57 || book == 63 || book == 64 || book == 65; }

// Turns either outcome into one line that gtest can print and compare. "Juan 3:16-18" becomes
// "book 43: (3, 16, 3, 18)"; a missing verse shows as "none", and an error shows the number of its
// kind and its payload.
std::string describe(const std::expected<ParsedReference, ReferenceError>& result) {
    if (!result) return "error " + std::to_string(static_cast<int>(result.error().kind)) + " «" + result.error().payload + "»";
    std::string out = "book " + std::to_string(result->book) + ":";
    auto opt = [](std::optional<std::uint16_t> v) { return v ? std::to_string(*v) : std::string("none"); };
    for (const auto& s : result->segments)
        out += " (" + std::to_string(s.chapter) + ", " + opt(s.verse) + ", " + std::to_string(s.end_chapter) + ", " +
               opt(s.end_verse) + ")";
    return out;
}

TEST(BibleBooks, TableHoldsTheCanonicalOrder) {
    ASSERT_EQ(bible::CANONICAL_BOOKS.size(), 66u);
    EXPECT_EQ(bible::CANONICAL_BOOKS[0].osis, "Gen");
    EXPECT_EQ(bible::CANONICAL_BOOKS[18].aliases, "sal|slm|sl|ps|psa|psalm|salmo");
    EXPECT_EQ(bible::CANONICAL_BOOKS[42].name_es, "Juan");
    EXPECT_EQ(bible::CANONICAL_BOOKS[65].usfm, "REV");
    // Valid book numbers are 1 to 66, so 0 and 67 are the nearest values outside and must give a
    // null pointer, not a read past the table.
    EXPECT_EQ(bible::book_info(0), nullptr);
    EXPECT_EQ(bible::book_info(67), nullptr);
    // Pins the number of lookup keys, so an alias added to or lost from the table shows up here if
    // it had a key of its own.
    EXPECT_EQ(bible_reference::book_index().size(), 484u);
}

TEST(BibleReference, FoldsNamesToLettersAndDigits) {
    EXPECT_EQ(bible_reference::fold_name("1 Corintios"), "1corintios");
    EXPECT_EQ(bible_reference::fold_name("Éxodo"), "exodo");
    EXPECT_EQ(bible_reference::fold_name("Cantar de los Cantares"), "cantardeloscantares");
    EXPECT_EQ(bible_reference::fold_name("S. Juan"), "sjuan");
    // Accented vowels and ñ lose their marks and stay, while ç and ø are dropped altogether, as
    // are the dash and the apostrophe.
    EXPECT_EQ(bible_reference::fold_name("NÚMEROS ñ-ç'ø"), "numerosn");
    // Lower-casing this capital gives i and a combining dot, and the dot must not end up in the
    // key.
    EXPECT_EQ(bible_reference::fold_name("İs"), "is");
}

// Every name of every book, in both languages, finds its book, and so does each book with a
// chapter (a verse for the books of one chapter).
TEST(BibleReference, EveryCanonicalNameFindsItsBook) {
    for (int book = 1; book <= 66; ++book) {
        const auto& info = bible::CANONICAL_BOOKS[static_cast<std::size_t>(book - 1)];
        std::vector<std::string> names = {std::string(info.name_es), std::string(info.name_en), std::string(info.osis),
                                          std::string(info.usfm)};
        for (std::string_view aliases = info.aliases; !aliases.empty();) {
            auto bar = aliases.find('|');
            names.emplace_back(aliases.substr(0, bar));
            // After the last alias bar is npos, and npos + 1 wraps to 0, so substr would return
            // the same text again and the loop would not end; the empty view stops it.
            aliases = bar == std::string_view::npos ? std::string_view() : aliases.substr(bar + 1);
        }
        for (const auto& name : names) {
            EXPECT_EQ(bible_reference::find_book(name), book) << name;
            auto parsed = bible_reference::parse(name + " 2");
            ASSERT_TRUE(parsed.has_value()) << name << ": " << describe(parsed);
            EXPECT_EQ(parsed->book, book) << name;
            // The same " 2" gives verse 2 of chapter 1 in a book of one chapter, and the whole of
            // chapter 2, without verses, in the others.
            Segment expected = single_chapter(book) ? Segment{1, 2, 1, 2} : Segment{2, none, 2, none};
            EXPECT_EQ(parsed->segments, std::vector<Segment>{expected}) << name;
        }
    }
}

TEST(BibleReference, ParsesReferences) {
    // Each segment is chapter, verse, end chapter, end verse. What a number means depends on what
    // came before it: in "Gn 1:1; 2" the 2 is a verse of chapter 1, and in "Gn 1:1-2:3, 5" the 5
    // belongs to chapter 2, where the range ended. "Juan 99" is accepted because the parser does
    // not check how many chapters a book has; 65535 is the largest number a 16-bit field holds.
    struct Case {
        const char* input;
        int book;
        std::vector<Segment> segments;
    } cases[] = {
        {"Jn 3:16", 43, {{3, 16, 3, 16}}},
        {"Juan 3:16", 43, {{3, 16, 3, 16}}},
        {"John 3:16", 43, {{3, 16, 3, 16}}},
        {"  Jn 3:16  ", 43, {{3, 16, 3, 16}}},
        {"juan 3:16-18, 20", 43, {{3, 16, 3, 18}, {3, 20, 3, 20}}},
        {"Juan 3:16-4:2", 43, {{3, 16, 4, 2}}},
        {"Juan 3:16–4:2", 43, {{3, 16, 4, 2}}},
        {"Juan 3:16 — 18", 43, {{3, 16, 3, 18}}},
        {"1 Co 13:4-7", 46, {{13, 4, 13, 7}}},
        {"I Corintios 13", 46, {{13, none, 13, none}}},
        {"I Cor 13", 46, {{13, none, 13, none}}},
        {"Salmo 23", 19, {{23, none, 23, none}}},
        {"Salmos 23-24", 19, {{23, none, 24, none}}},
        {"1 Juan 1:9", 62, {{1, 9, 1, 9}}},
        {"1Jn 1:9", 62, {{1, 9, 1, 9}}},
        {"I Juan 1:9", 62, {{1, 9, 1, 9}}},
        {"Ijn 1:9", 62, {{1, 9, 1, 9}}},
        {"Juan 1", 43, {{1, none, 1, none}}},
        {"Judas 5", 65, {{1, 5, 1, 5}}},
        {"Judas 1:5", 65, {{1, 5, 1, 5}}},
        {"Abdías 3-5", 31, {{1, 3, 1, 5}}},
        {"Gn 1:1; 2:4", 1, {{1, 1, 1, 1}, {2, 4, 2, 4}}},
        {"Gn 1:1; 2", 1, {{1, 1, 1, 1}, {1, 2, 1, 2}}},
        {"Gn1:1", 1, {{1, 1, 1, 1}}},
        {"Juan 3 16", 43, {{3, 16, 3, 16}}},
        {"Juan 3.16", 43, {{3, 16, 3, 16}}},
        {"Is 53:5", 23, {{53, 5, 53, 5}}},
        {"Isa 53:5", 23, {{53, 5, 53, 5}}},
        {"I Sam 3", 9, {{3, none, 3, none}}},
        {"Mate 5", 40, {{5, none, 5, none}}},
        {"Fili 2", 50, {{2, none, 2, none}}},
        {"Cantar de los Cantares 2:1", 22, {{2, 1, 2, 1}}},
        {"Juan 99", 43, {{99, none, 99, none}}},
        {"Juan 3:00016", 43, {{3, 16, 3, 16}}},
        {"Juan 65535:65535", 43, {{65535, 65535, 65535, 65535}}},
        {"Gn 1:1-2:3, 5", 1, {{1, 1, 2, 3}, {2, 5, 2, 5}}},
    };
    for (const auto& c : cases) {
        auto parsed = bible_reference::parse(c.input);
        // Both sides go through describe, so an unexpected error fails with its kind and payload
        // in the message instead of an access to a missing value.
        EXPECT_EQ(describe(parsed), describe(ParsedReference{static_cast<std::uint8_t>(c.book), c.segments})) << c.input;
    }
}

TEST(BibleReference, RefusesWhatIsNoReference) {
    // Far longer than any integer type can hold; the payload must still give back all 400 digits
    // as typed.
    const std::string many_digits(400, '9');
    // An invalid reference carries a bad number as it was written, so "00" keeps both zeros, or
    // the text left where reading stopped, or a fixed text for a comma without a number. "Juan
    // 3-4:5" reads 3-4 as chapters and leaves ":5". "Juan 3:16-4" is reversed because the 4 is a
    // verse of chapter 3. "Salmo 23; 24" is refused, unlike "Gn 1:1; 2", as no verse was given
    // before the semicolon.
    struct Case {
        std::string input;
        Kind kind;
        std::string payload;
        // Without a value, error_text must return nothing: an unknown book and an empty input have
        // no message of their own, unlike a missing chapter, an invalid reference or a reversed
        // range.
        std::optional<std::string> text;
    } cases[] = {
        {"1 Juan", Kind::MissingChapter, "", "falta el capítulo"},
        {"Juan", Kind::MissingChapter, "", "falta el capítulo"},
        {"Juan:3", Kind::MissingChapter, "", "falta el capítulo"},
        {"Juan 3:", Kind::MissingChapter, "", "falta el capítulo"},
        {"Juan 3-", Kind::MissingChapter, "", "falta el capítulo"},
        {"Juan 3:16-", Kind::MissingChapter, "", "falta el capítulo"},
        {"Juan 0", Kind::InvalidReference, "0", "referencia no válida: 0"},
        {"Juan 00", Kind::InvalidReference, "00", "referencia no válida: 00"},
        {"Juan 3:70000", Kind::InvalidReference, "70000", "referencia no válida: 70000"},
        {"Juan 3:65536", Kind::InvalidReference, "65536", "referencia no válida: 65536"},
        // Digit runs of any length are read without overflow.
        {"Juan " + many_digits, Kind::InvalidReference, many_digits, "referencia no válida: " + many_digits},
        {"Juan 3:16-" + many_digits + ":1", Kind::InvalidReference, many_digits, "referencia no válida: " + many_digits},
        {"Juan 3:16,", Kind::InvalidReference, "coma sin número", "referencia no válida: coma sin número"},
        {"Juan 3:16, a", Kind::InvalidReference, "coma sin número", "referencia no válida: coma sin número"},
        {"Juan 3:16 y 17", Kind::InvalidReference, "y 17", "referencia no válida: y 17"},
        {"Juan 3-4:5", Kind::InvalidReference, ":5", "referencia no válida: :5"},
        {"Salmo 23; 24", Kind::InvalidReference, "; 24", "referencia no válida: ; 24"},
        {"Juan 3 versículo", Kind::InvalidReference, "versículo", "referencia no válida: versículo"},
        {"Juan 3:16-4", Kind::ReversedRange, "", "el rango está al revés"},
        {"Juan 5-3", Kind::ReversedRange, "", "el rango está al revés"},
        {"Juan 3:18-16", Kind::ReversedRange, "", "el rango está al revés"},
        {"Juan 4:1-3:5", Kind::ReversedRange, "", "el rango está al revés"},
        {"Tes 1", Kind::BookNotFound, "Tes", std::nullopt},
        {"I Corin 13", Kind::BookNotFound, "I Corin", std::nullopt},
        {"Primera de Juan 3", Kind::BookNotFound, "Primera de Juan", std::nullopt},
        {"3:16", Kind::BookNotFound, "3:16", std::nullopt},
        {"amor de Dios", Kind::BookNotFound, "amor de Dios", std::nullopt},
        {"", Kind::EmptyInput, "", std::nullopt},
        {" \t\u00a0 ", Kind::EmptyInput, "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = bible_reference::parse(c.input);
        ASSERT_FALSE(parsed.has_value()) << c.input << ": " << describe(parsed);
        EXPECT_EQ(parsed.error().kind, c.kind) << c.input;
        EXPECT_EQ(parsed.error().payload, c.payload) << c.input;
        EXPECT_EQ(bible_reference::error_text(parsed.error()), c.text) << c.input;
    }
}

TEST(BibleReference, PrefixSearchNeedsOneBookAndThreeLetters) {
    EXPECT_EQ(bible_reference::find_book("Apocal"), 66);
    EXPECT_EQ(bible_reference::find_book("Deuteron"), 5);
    EXPECT_EQ(bible_reference::find_book("Ma"), std::nullopt);  // too short and no key
    EXPECT_EQ(bible_reference::find_book("isam"), 9);           // roman form of "1sam"
    EXPECT_EQ(bible_reference::find_book(""), std::nullopt);
    // Dots fold to nothing, so this has to end like the empty name; an empty prefix would
    // otherwise fit every book.
    EXPECT_EQ(bible_reference::find_book("..."), std::nullopt);
}

}  // namespace
}  // namespace orlenta
