/*
 * Checks how a scripture request becomes a titled list of slides, using the real slicer on an
 * in-memory database seeded with small Bibles. Every test goes through one fixture helper that
 * packs its arguments into a request, then compares the title, labels, lines, references or error
 * text. Titles come from the segments as asked for, while slides come from the verses found, so
 * the tests look at the two separately.
 */
#include <gtest/gtest.h>

#include "db/bible_fixture.hpp"
#include "db/bible_repo.hpp"
#include "db/schema_fixture.hpp"

namespace orlenta {
namespace {

using bible::Segment;
// Serves both as "no second translation" and, inside a segment, as an open last verse.
constexpr std::nullopt_t none = std::nullopt;

class PassageBuilder : public ::testing::Test {
protected:
    void SetUp() override { testing::seed_bibles(conn); }

    // Book 43 is the one the seeded RVT calls Juan. The number is narrowed to eight bits, so a
    // test can only ask for books 0 to 255.
    AppResult<bible::ScripturePassage> build(std::vector<Segment> segments, bible::SliceMode mode,
                                             std::optional<std::string> secondary = none, std::string code = "RVT",
                                             int book = 43) {
        return passage_slicer::build_passage(
            conn, bible::ScriptureRequest{code, std::move(secondary), static_cast<std::uint8_t>(book), std::move(segments), mode});
    }

    // Built anew for each test, because gtest constructs a fresh fixture every time; a translation
    // added by one test is not seen by another.
    db::Connection conn = db::testing::memory_at(7);
};

TEST_F(PassageBuilder, SlicesByVerseCount) {
    auto passage = build({{3, 16, 3, 18}}, bible::SliceVerses{2});
    ASSERT_TRUE(passage.has_value()) << passage.error().detail;
    // Three verses cut by two give slides of two and one. A verse carries its number only when it
    // shares its slide, so 16 and 17 are numbered and 18 stands alone without one.
    EXPECT_EQ(Json(*passage).dump(),
              R"({"title":"Juan 3:16-18","subtitle":"RVT","slides":[{"label":"3:16-17","lines":[)"
              R"("16 Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito",)"
              R"("17 Porque no envió Dios á su Hijo al mundo para que condene al mundo"],"reference":"Juan 3:16-17 · RVT"},)"
              R"({"label":"3:18","lines":["El que en él cree, no es condenado"],"reference":"Juan 3:18 · RVT"}]})");
}

TEST_F(PassageBuilder, ParallelTranslationAddsItsLineUnderEachVerse) {
    auto passage = build({{3, 16, 3, 18}}, bible::SliceVerses{3}, "KJT");
    ASSERT_TRUE(passage.has_value());
    EXPECT_EQ(passage->subtitle, "RVT / KJT");
    ASSERT_EQ(passage->slides.size(), 1u);
    // Three verses give five lines, not six: KJT has no text for verse 17, so only the main line
    // appears. The parallel lines carry no number of their own.
    EXPECT_EQ(passage->slides[0].lines,
              (std::vector<std::string>{"16 Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito",
                                        "For God so loved the world",
                                        "17 Porque no envió Dios á su Hijo al mundo para que condene al mundo",
                                        "18 El que en él cree, no es condenado", "He that believeth on him is not condemned"}));
    EXPECT_EQ(passage->slides[0].reference, "Juan 3:16-18 · RVT / KJT");

    // The same passage cut by characters needs more slides when both texts count.
    auto alone = build({{3, 16, 3, 18}}, bible::SliceLength{180});
    auto both = build({{3, 16, 3, 18}}, bible::SliceLength{180}, "KJT");
    EXPECT_LT(alone->slides.size(), both->slides.size());

    // A second translation equal to the first is dropped from the subtitle and the lines. An
    // unknown one, below, stays in the subtitle but adds no line.
    auto same = build({{3, 16, 3, 16}}, bible::SliceVerses{1}, "RVT");
    EXPECT_EQ(same->subtitle, "RVT");
    EXPECT_EQ(same->slides[0].lines.size(), 1u);
    auto missing = build({{3, 16, 3, 16}}, bible::SliceVerses{1}, "NONE");
    EXPECT_EQ(missing->subtitle, "RVT / NONE");
    EXPECT_EQ(missing->slides[0].lines.size(), 1u);
}

TEST_F(PassageBuilder, TitlesFollowTheRequestWhileSlidesFollowTheBook) {
    // The backward range 3:18-16 matches no verse yet stays in the title; 4:1 alone keeps the
    // request from failing.
    auto reversed = build({{3, 18, 3, 16}, {4, 1, 4, 1}}, bible::SliceVerses{2});
    ASSERT_TRUE(reversed.has_value());
    EXPECT_EQ(reversed->title, "Juan 3:18-16, 4:1");
    ASSERT_EQ(reversed->slides.size(), 1u);
    EXPECT_EQ(reversed->slides[0].label, "4:1");

    // The title writes an open end as "fin", while the label shows the last verse found, 36.
    // Verses 16 to 36 are at most 21, so a count of 255 puts them on one slide.
    auto to_end = build({{3, 16, 3, none}}, bible::SliceVerses{255});
    EXPECT_EQ(to_end->title, "Juan 3:16-3:fin");
    EXPECT_EQ(to_end->slides[0].label, "3:16-36");

    // A slide may span chapters; its label then gives one range per chapter, joined by a
    // semicolon.
    auto across = build({{3, 35, 4, 1}}, bible::SliceVerses{3});
    EXPECT_EQ(across->slides[0].label, "3:35-36; 4:1");

    // Verses 17 and 18 are asked for twice but the label merges both ranges into 16-20.
    auto overlapping = build({{3, 16, 3, 18}, {3, 17, 3, 20}}, bible::SliceVerses{10});
    EXPECT_EQ(overlapping->title, "Juan 3:16-18, 17-20");
    EXPECT_EQ(overlapping->slides[0].label, "3:16-20");
}

TEST_F(PassageBuilder, NoVersesIsAnError) {
    const char* text = "No hay versículos para esa referencia en ";
    // Four ways to find nothing end in the same message, closed by the main translation's code: an
    // unknown translation, a backward range, no segments, and book 0.
    EXPECT_EQ(build({{3, 16, 3, 16}}, bible::SliceVerses{2}, none, "NONE").error().detail, std::string(text) + "NONE");
    EXPECT_EQ(build({{3, 18, 3, 16}}, bible::SliceVerses{2}).error().detail, std::string(text) + "RVT");
    EXPECT_EQ(build({}, bible::SliceVerses{2}).error().detail, std::string(text) + "RVT");
    EXPECT_EQ(build({{1, 1, 1, 1}}, bible::SliceVerses{2}, none, "RVT", 0).error().detail, std::string(text) + "RVT");
}

TEST_F(PassageBuilder, BookNamesFallBackToTheCanonicalTable) {
    // The empty list gives this translation no book names, so the title below falls back to the
    // English "John".
    bible_repo::NewTranslation spa{"SPA", "Sin libros", "spa", none, none, {}, {{43, 1, 1, "En el principio era el Verbo"}}};
    ASSERT_TRUE(bible_repo::insert_translation(conn, spa).has_value());
    EXPECT_EQ(build({{1, 1, 1, 1}}, bible::SliceVerses{1}, none, "SPA")->title, "John 1:1");
    EXPECT_EQ(build({{1, 1, 1, 1}}, bible::SliceVerses{1}, none, "RVT", 1)->title, "Génesis 1:1");
    EXPECT_EQ(passage_slicer::book_display_name(conn, "RVT", 19), "Salmos");
    // A number outside the canonical table gives "?" rather than an error.
    EXPECT_EQ(passage_slicer::book_display_name(conn, "RVT", 70), "?");
    EXPECT_EQ(passage_slicer::book_display_name(conn, "NONE", 19), "Psalms");
}

}  // namespace
}  // namespace orlenta
