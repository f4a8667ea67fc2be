/*
 * Tests the Bible queries and writes of bible_repo against an in-memory database seeded with the
 * RVT and KJT translations. Listing, deleting, replacing and reading verse ranges are checked on
 * stored rows. search_verses has two kinds of answer: input that reads as a reference gives a
 * passage, and other input gives a word search, with a hint when it looks like a faulty reference.
 */
#include <gtest/gtest.h>

#include "db/bible_repo.hpp"
#include "db/bible_fixture.hpp"
#include "db/schema_fixture.hpp"

namespace orlenta {
namespace {

using bible::Segment;
using db::testing::exec_ok;
using db::testing::scalar;
constexpr std::nullopt_t none = std::nullopt;

// GoogleTest builds a new object for each test, so conn is a fresh database at schema version 7
// and rows written by one test never reach the next. The base class needs its leading ::, since
// plain testing would find orlenta::testing here.
class BibleRepo : public ::testing::Test {
protected:
    void SetUp() override { testing::seed_bibles(conn); }

    // Shortens the found verses to "chapter:verse" in the order the query returned them, so
    // callers check sorting as well as content. A failed query marks the test as failed and gives
    // an empty list; the error is read only in that case.
    std::vector<std::string> verses(const std::string& code, int book, std::vector<Segment> segments) {
        auto found = bible_repo::verses_in_segments(conn, code, static_cast<std::uint8_t>(book), segments);
        EXPECT_TRUE(found.has_value()) << found.error().message;
        std::vector<std::string> out;
        for (const auto& v : found.value_or(std::vector<bible::BibleVerse>{}))
            out.push_back(std::to_string(v.chapter) + ":" + std::to_string(v.verse));
        return out;
    }
    // Expects a word search, not a reference. EXPECT does not stop the function, and ASSERT cannot
    // be used in one that returns a value, so the kind is tested again before std::get, which
    // would throw on the wrong one.
    bible::TextSearch text_search(std::string_view input, std::optional<std::uint32_t> limit = std::nullopt,
                                  const char* code = "RVT") {
        auto result = bible_repo::search_verses(conn, input, code, limit);
        EXPECT_TRUE(result.has_value()) << result.error().message;
        EXPECT_TRUE(result && std::holds_alternative<bible::TextSearch>(*result)) << input;
        if (!result || !std::holds_alternative<bible::TextSearch>(*result)) return {};
        return std::get<bible::TextSearch>(*result);
    }

    db::Connection conn = db::testing::memory_at(7);
};

TEST_F(BibleRepo, ListsTranslationsWithVersesByName) {
    // This translation has no verses and must stay out of the list, although its name would sort
    // first. The order of the other two shows that case is ignored.
    exec_ok(conn, "INSERT INTO bible_translations (code, name, language) VALUES ('EMPTY', 'Aaa vacía', 'es')");
    auto list = bible_repo::list_translations(conn);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(Json(*list).dump(),
              R"([{"code":"KJT","name":"biblia Nueva","language":"en","copyright":null,"sourceFormat":null,"books":1,"verses":3},)"
              R"({"code":"RVT","name":"Reina Prueba","language":"es","copyright":"Dominio público","sourceFormat":"zefania",)"
              R"("books":4,"verses":45}])");
}

TEST_F(BibleRepo, BooksCarryTheirHighestVersePerChapter) {
    auto books = bible_repo::list_books(conn, "RVT");
    ASSERT_TRUE(books.has_value());
    ASSERT_EQ(books->size(), 4u);  // Genesis has verses but no book row
    // Each chapter's number is its highest verse, not a count: chapter 4 stores 1 to 10 and 12,
    // which gives 12.
    EXPECT_EQ(Json((*books)[1]).dump(),
              R"({"book":43,"name":"Juan","abbrev":"Jn","testament":"NT","chapters":[{"chapter":3,"verses":36},)"
              R"({"chapter":4,"verses":12},{"chapter":5,"verses":2}]})");
    EXPECT_TRUE((*books)[3].chapters.empty());  // Apocalipsis: a row without verses
    EXPECT_TRUE(bible_repo::list_books(conn, "NONE")->empty());
}

TEST_F(BibleRepo, DeletingRemovesBooksVersesAndSearchRows) {
    auto fts_rows = [&] { return scalar(conn, "SELECT count(*) FROM bible_fts WHERE bible_fts MATCH 'mundo'"); };
    ASSERT_GT(fts_rows(), 0);
    ASSERT_TRUE(bible_repo::delete_translation(conn, "RVT").has_value());
    // The second call finds nothing to delete and must still succeed.
    ASSERT_TRUE(bible_repo::delete_translation(conn, "RVT").has_value());
    EXPECT_EQ(fts_rows(), 0);
    // What is left belongs to KJT: its 3 verses and 1 book.
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM bible_verses"), 3);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM bible_books"), 1);
    EXPECT_TRUE(bible_repo::list_books(conn, "RVT")->empty());
    EXPECT_TRUE(text_search("mundo").hits.empty());
}

// The verse rows travel to SQLite as JSON; a text that is not UTF-8 is written with U+FFFD in
// place of its bad bytes instead of stopping the write.
TEST_F(BibleRepo, VerseTextThatIsNotUtf8NeverStopsTheWrite) {
    // The byte F3 is ó in Latin-1 but starts a longer sequence in UTF-8, so the n after it makes
    // the text invalid. The last number, 43, is the book, as the query below shows.
    std::vector<bible::ParsedVerse> rows = {{"coraz\xF3n", 1, 1, 43}};
    bible_repo::ImportedTranslation translation{"MAL", "Mal", "es", std::nullopt, "openlp", {}, &rows};
    auto stored = bible_repo::replace_translation(conn, translation, {});
    ASSERT_TRUE(stored.has_value()) << stored.error().message;
    EXPECT_EQ(verses("MAL", 43, {Segment{1, 1, 1, 1}}), (std::vector<std::string>{"1:1"}));
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM bible_verses WHERE text = 'coraz\xEF\xBF\xBDn'"), 1);
}

// A segment is start chapter, start verse, end chapter, end verse. A missing start verse means
// from the chapter's beginning, a missing end verse to its end. Overlapping segments give each
// verse once, and the result follows Bible order whatever the order of the segments.
TEST_F(BibleRepo, RangesJoinSortAndDropRepeats) {
    using V = std::vector<std::string>;
    EXPECT_EQ(verses("RVT", 19, {{23, none, 23, none}}), (V{"23:1", "23:2", "23:3", "23:4", "23:5", "23:6"}));
    auto cross = verses("RVT", 43, {{3, 34, 4, 2}});
    EXPECT_EQ(cross, (V{"3:34", "3:35", "3:36", "4:1", "4:2"}));
    EXPECT_EQ(verses("RVT", 43, {{3, 16, 3, 18}, {3, 17, 3, 20}}), (V{"3:16", "3:17", "3:18", "3:19", "3:20"}));
    EXPECT_EQ(verses("RVT", 43, {{5, 1, 5, 2}, {3, 16, 3, 16}}), (V{"3:16", "5:1", "5:2"}));
    // The open end runs to the last stored verse, and the gap at 4:11 is skipped without an error.
    EXPECT_EQ(verses("RVT", 43, {{4, 9, 4, none}}), (V{"4:9", "4:10", "4:12"}));
    EXPECT_EQ(verses("RVT", 43, {{5, none, 5, 1}}), (V{"5:1"}));
    // A reversed range, no segments, an unknown code and book 0 each give an empty list, not an
    // error.
    EXPECT_TRUE(verses("RVT", 43, {{3, 18, 3, 16}}).empty());
    EXPECT_TRUE(verses("RVT", 43, {}).empty());
    EXPECT_TRUE(verses("NONE", 43, {{3, 16, 3, 16}}).empty());
    EXPECT_TRUE(verses("RVT", 0, {{3, 16, 3, 16}}).empty());
}

TEST_F(BibleRepo, OutOfRangeStoredNumbersAreConversionErrors) {
    // Plain SQL puts the row in without going through insert_translation. Reading it back must
    // fail with the number in the message, not give a wrapped or missing chapter.
    exec_ok(conn, "INSERT INTO bible_verses (translation_id, book, chapter, verse, text) "
                  "SELECT id, 43, 70000, 1, 'x' FROM bible_translations WHERE code = 'RVT'");
    auto found = bible_repo::list_books(conn, "RVT");
    ASSERT_FALSE(found.has_value());
    EXPECT_NE(found.error().message.find("70000"), std::string::npos);
}

TEST_F(BibleRepo, ReferenceInputAnswersWithThePassage) {
    // The spaces around the input and the short name Jn do not stop it from being read as a
    // reference; the label uses the name in the translation's book row.
    auto result = bible_repo::search_verses(conn, "  Jn 3:16  ", "RVT", 50);
    ASSERT_TRUE(result.has_value());
    auto json = bible::search_result_to_json(*result);
    EXPECT_EQ(json.dump(), R"({"kind":"reference","book":43,"bookName":"Juan","label":"Juan 3:16",)"
                           R"("segments":[{"chapter":3,"verse":16,"endChapter":3,"endVerse":16}],)"
                           R"("verses":[{"chapter":3,"verse":16,"text":"Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito"}]})");
    // A chapter the translation lacks is still a reference; an unknown book row takes the canonical name.
    auto missing = bible_repo::search_verses(conn, "Juan 99", "RVT", 50);
    ASSERT_TRUE(std::holds_alternative<bible::ReferenceSearch>(*missing));
    EXPECT_TRUE(std::get<bible::ReferenceSearch>(*missing).verses.empty());
    auto genesis = bible_repo::search_verses(conn, "Gn 1", "RVT", 50);
    EXPECT_EQ(std::get<bible::ReferenceSearch>(*genesis).label, "Génesis 1");
    // With a translation that is not stored, the label falls back to the English name, where the
    // Spanish RVT gave "Génesis".
    EXPECT_EQ(std::get<bible::ReferenceSearch>(*bible_repo::search_verses(conn, "Salmo 23", "NONE", 50)).label, "Psalms 23");
}

// A hint does not replace the search: "Juan" lacks a chapter, yet its 27 hits are the 16 "Juan
// tres" and 11 "Juan cuatro" verses. Input without a word, such as "¿?", gives no hits and no
// error. Case and accents are ignored, so MUNDO finds mundo.
TEST_F(BibleRepo, TextInputSearchesWholeWordsWithHints) {
    struct Case {
        const char* input;
        std::optional<std::string> hint;
        std::size_t hits;
    } cases[] = {
        {"Juan", "falta el capítulo", 27},
        {"Juan 3:16, a", "referencia no válida: coma sin número", 0},
        {"Juan 5-3", "el rango está al revés", 0},
        {"amor de Dios", std::nullopt, 1},
        {"¿?", std::nullopt, 0},
        {"MUNDO", std::nullopt, 4},
        {"condenacion", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        auto found = text_search(c.input);
        EXPECT_EQ(found.hint, c.hint) << c.input;
        EXPECT_EQ(found.hits.size(), c.hits) << c.input;
    }
    // at(0) throws when there is no hit, which fails the test instead of reading past the end. The
    // snippet keeps the stored accent and puts the matched word in brackets.
    auto hit = text_search("condenacion").hits.at(0);
    EXPECT_EQ(hit.translation, "RVT");
    EXPECT_EQ(hit.book, 43);
    EXPECT_EQ(hit.chapter, 3);
    EXPECT_EQ(hit.verse, 19);
    EXPECT_EQ(hit.snippet, "Y esta es la [condenación]: porque la luz vino al mundo");
    EXPECT_LT(hit.rank, 0.0);
}

// Words match from their start: "amor" finds "amor" and "amores", never "clamor".
TEST_F(BibleRepo, WordsNeverMatchInsideOtherWords) {
    auto found = text_search("amor");
    std::vector<std::string> where;
    for (const auto& hit : found.hits) where.push_back(std::to_string(hit.book) + " " + std::to_string(hit.chapter));
    // Sorting makes the check independent of the order in which hits come back.
    std::sort(where.begin(), where.end());
    EXPECT_EQ(where, (std::vector<std::string>{"40 24", "62 4"}));
    EXPECT_TRUE(text_search("lamor").hits.empty());
}

// With 300 matching verses stored, a limit of 500 is cut to 200, a missing limit means 50, and 0
// is taken literally and gives nothing. MANY has no book rows, so the search does not depend on
// them.
TEST_F(BibleRepo, TextSearchLimits) {
    bible_repo::NewTranslation many{"MANY", "Muchos", "es", std::nullopt, std::nullopt, {}, {}};
    for (int v = 1; v <= 300; ++v) many.verses.push_back({19, 119, static_cast<std::uint16_t>(v), "palabra " + std::to_string(v)});
    ASSERT_TRUE(bible_repo::insert_translation(conn, many).has_value());
    EXPECT_EQ(text_search("palabra", 500, "MANY").hits.size(), 200u);
    EXPECT_EQ(text_search("palabra", std::nullopt, "MANY").hits.size(), 50u);
    EXPECT_EQ(text_search("palabra", 7, "MANY").hits.size(), 7u);
    EXPECT_TRUE(text_search("palabra", 0, "MANY").hits.empty());
    EXPECT_TRUE(text_search("palabra", 50, "RVT").hits.empty());  // another translation's verses stay out
}

}  // namespace
}  // namespace orlenta
