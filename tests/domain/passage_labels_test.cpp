/*
 * Checks how Bible passages are named and cut into slides. Segments give the reference label of a
 * whole passage, while chapter and verse pairs give the shorter label of one slide. Grouping
 * splits a list of verses by count or by characters, and slide making puts grouping and labels
 * together with the verse text. Book names are looked up by language and number.
 */
#include <gtest/gtest.h>

#include "domain/passage_labels.hpp"

namespace orlenta {
namespace {

using bible::Segment;
using passage_slicer::PassageVerse;
constexpr std::nullopt_t none = std::nullopt;

TEST(PassageLabels, ReferenceLabelWritesEachSegmentForm) {
    // A segment is start chapter, start verse, end chapter, end verse. The chapter is left out
    // when a segment starts where the previous one ended: after 3:16-4:2, verse 4:5 is just "5".
    // Segments are neither sorted nor merged, as 3:18-16 and the overlapping 16-18, 17-20 show. An
    // open end verse reads "fin", an open start verse reads 1, and with both open just the
    // chapters are written.
    struct Case {
        std::vector<Segment> segments;
        const char* label;
    } cases[] = {
        {{{3, 16, 3, 18}, {3, 20, 3, 20}}, "Juan 3:16-18, 20"},
        {{{3, 16, 4, 2}}, "Juan 3:16-4:2"},
        {{{3, 16, 4, 2}, {4, 5, 4, 5}}, "Juan 3:16-4:2, 5"},
        {{{3, 16, 3, 18}, {3, 17, 3, 20}}, "Juan 3:16-18, 17-20"},
        {{{3, 18, 3, 16}, {4, 1, 4, 1}}, "Juan 3:18-16, 4:1"},
        {{{3, 16, 3, 16}}, "Juan 3:16"},
        {{{3, 16, 3, none}}, "Juan 3:16-3:fin"},
        {{{3, none, 3, 5}}, "Juan 3:1-3:5"},
        {{{3, none, 5, none}}, "Juan 3-5"},
        {{{23, none, 23, none}}, "Juan 23"},
        {{{1, 1, 1, 1}, {2, 4, 2, 4}}, "Juan 1:1, 2:4"},
        {{}, "Juan "},
    };
    for (const auto& c : cases) EXPECT_EQ(passage_slicer::reference_label("Juan", c.segments), c.label);
    EXPECT_EQ(passage_slicer::verse_start_label(false, 3, 3, 16), "3:16");
    EXPECT_EQ(passage_slicer::verse_start_label(true, 3, 3, 16), "16");
}

TEST(PassageLabels, SlideLabelJoinsRunsAndRanges) {
    using Pairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    EXPECT_EQ(passage_slicer::slide_label(Pairs{{3, 16}, {3, 17}}), "3:16-17");
    EXPECT_EQ(passage_slicer::slide_label(Pairs{{3, 16}, {3, 18}}), "3:16, 18");
    // Neighbouring verses join with a dash, gaps within a chapter with a comma, and a change of
    // chapter with a semicolon. A dash does not cross from 3:36 to 4:1.
    EXPECT_EQ(passage_slicer::slide_label(Pairs{{3, 35}, {3, 36}, {4, 1}}), "3:35-36; 4:1");
    // The given order is kept, so coming back to chapter 3 writes the chapter again.
    EXPECT_EQ(passage_slicer::slide_label(Pairs{{3, 1}, {4, 1}, {3, 2}}), "3:1; 4:1; 3:2");
    EXPECT_EQ(passage_slicer::slide_label(Pairs{{3, 16}}), "3:16");
    EXPECT_EQ(passage_slicer::slide_label(Pairs{}), "");
}

// Builds verses 1, 2, 3 and so on of chapter 1, with one line of the wanted length each, since
// grouping by characters depends on sizes alone.
std::vector<PassageVerse> verses_of_sizes(std::initializer_list<std::size_t> sizes) {
    std::vector<PassageVerse> out;
    std::uint16_t n = 1;
    for (auto size : sizes) out.push_back({1, n++, {std::string(size, 'x')}});
    return out;
}

TEST(PassageLabels, GroupsByCountOrByCharacters) {
    using Groups = std::vector<std::pair<std::size_t, std::size_t>>;
    auto five = verses_of_sizes({10, 10, 10, 10, 10});
    // Groups are index pairs whose end is exclusive: {4, 5} holds just the fifth verse. A limit of
    // 0, by count or by length, still puts one verse in each group, so the cutting moves forward.
    EXPECT_EQ(passage_slicer::group_verses(five, bible::SliceVerses{2}), (Groups{{0, 2}, {2, 4}, {4, 5}}));
    EXPECT_EQ(passage_slicer::group_verses(five, bible::SliceVerses{0}), (Groups{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));
    EXPECT_EQ(passage_slicer::group_verses(five, bible::SliceLength{0}), (Groups{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));
    // A total equal to the limit still fits.
    EXPECT_EQ(passage_slicer::group_verses(verses_of_sizes({100, 120, 5}), bible::SliceLength{220}), (Groups{{0, 2}, {2, 3}}));
    // A verse over the limit stands alone, uncut.
    EXPECT_EQ(passage_slicer::group_verses(verses_of_sizes({5, 300, 5}), bible::SliceLength{50}), (Groups{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_TRUE(passage_slicer::group_verses({}, bible::SliceLength{50}).empty());

    // Characters are code points, and a parallel line counts too.
    std::vector<PassageVerse> accented = {{1, 1, {"ñññññ"}}, {1, 2, {"ááááá"}}};
    // Five letters each make exactly 10. Counted as UTF-8 bytes the two verses would be 20 and
    // would split.
    EXPECT_EQ(passage_slicer::group_verses(accented, bible::SliceLength{10}), (Groups{{0, 2}}));
    std::vector<PassageVerse> parallel = {{1, 1, {"aaaaa", "bbbbb"}}, {1, 2, {"ccccc", "ddddd"}}};
    EXPECT_EQ(passage_slicer::group_verses(parallel, bible::SliceLength{10}), (Groups{{0, 1}, {1, 2}}));
}

TEST(PassageLabels, SlidesNumberVersesOnlyWhenTheyShareASlide) {
    std::vector<PassageVerse> verses = {{3, 16, {"Porque de tal manera", "For God so loved"}}, {3, 17, {"Porque no envió"}},
                                        {3, 18, {"El que en él cree"}}};
    // Cutting three verses by two leaves the last one alone, so its text has no number. On the
    // shared slide the number goes before the first line of a verse, not before its parallel line.
    auto slides = passage_slicer::make_slides(verses, bible::SliceVerses{2}, "Juan", "RV / KJV");
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[0], (bible::ScriptureSlide{"3:16-17", {"16 Porque de tal manera", "For God so loved", "17 Porque no envió"},
                                                "Juan 3:16-17 · RV / KJV"}));
    EXPECT_EQ(slides[1], (bible::ScriptureSlide{"3:18", {"El que en él cree"}, "Juan 3:18 · RV / KJV"}));
    // With no translation label the separator dot is left out as well.
    EXPECT_EQ(passage_slicer::make_slides(verses, bible::SliceVerses{1}, "Juan", "")[0].reference, "Juan 3:16");
}

TEST(PassageLabels, CanonicalNameFollowsTheLanguage) {
    // Case and outer spaces do not matter and a region suffix is accepted, but accents are not
    // folded, so "ÉS" falls back to English like other unknown languages. Numbers outside 1 to 66
    // give "?".
    struct Case {
        const char* language;
        int book;
        const char* name;
    } cases[] = {
        {"es", 43, "Juan"},      {"ES-mx", 43, "Juan"}, {" Español ", 1, "Génesis"}, {"ÉS", 43, "John"},
        {"spa", 43, "John"},     {"Spanish", 43, "John"}, {"", 19, "Psalms"},       {"es", 0, "?"},
        {"es", 67, "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(passage_slicer::canonical_book_name(c.language, c.book), c.name) << c.language;
}

}  // namespace
}  // namespace orlenta
