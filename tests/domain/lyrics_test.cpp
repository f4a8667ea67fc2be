/*
 * Follows song lyrics between their two forms, plain text and a list of blocks with kind, number
 * and lines. text_to_blocks reads either bracketed headers or paragraphs, with parse_section_label
 * recognizing the label words; blocks_to_text writes the bracketed form, and the round trip shows
 * what survives and what is lost. Two further functions derive short values from the blocks: codes
 * for their order, and a hash that treats songs as equal when they differ just in layout, case or
 * punctuation.
 */
#include <gtest/gtest.h>

#include "domain/lyrics.hpp"

namespace orlenta::lyrics {
namespace {

using Lines = std::vector<std::string>;
constexpr auto V = BlockKind::Verse;
constexpr auto C = BlockKind::Chorus;
constexpr auto O = BlockKind::Other;

TEST(LyricsTextToBlocks, ReadsHeaderAndParagraphForms) {
    // One non-empty bracket label switches the whole text to header form, where blank lines and
    // "Puente:" no longer start a block. A number that is missing, 0 or already used becomes the
    // next one of its kind: "[Coro 2]" and then "[Coro]" give 2 and 3. Separators are dropped at
    // both ends of a block and runs of them shrink to one. In "A", "---", "B" the middle paragraph
    // takes number 2 before it is dropped, which leaves verses 1 and 3.
    struct Case {
        const char* name;
        std::string text;
        std::vector<LyricBlock> expected;
    } cases[] = {
        {"empty", "", {}},
        {"blank lines only", "\n  \n\t\n", {}},
        {"header keeps blank lines inside", "[Coro]\nA\nB\n\nC", {{C, 1, {"A", "B", "C"}}}},
        {"colon label is a lyric line in header form", "[Coro]\nA\nPuente:\nB", {{C, 1, {"A", "Puente:", "B"}}}},
        {"lead-in is a verse", "A\n[Coro]\nB", {{V, 1, {"A"}}, {C, 1, {"B"}}}},
        {"empty brackets are lyric lines", "[Coro]\n[ ]\n[]\nA", {{C, 1, {"[ ]", "[]", "A"}}}},
        {"only empty brackets: paragraph form", "[ ]\nA\n\nB", {{V, 1, {"[ ]", "A"}}, {V, 2, {"B"}}}},
        {"unknown labels are other, renumbered", "[Solo]\nA\n[Otro 3]\nB", {{O, 1, {"A"}}, {O, 2, {"B"}}}},
        {"repeated numbers renumbered", "[Coro 2]\nA\n[Coro]\nB\n[Estrofa 1]\nC\n[Estrofa 1]\nD",
         {{C, 2, {"A"}}, {C, 3, {"B"}}, {V, 1, {"C"}}, {V, 2, {"D"}}}},
        {"header without lines gives no block", "[Coro]\n[Puente]\nA", {{BlockKind::Bridge, 1, {"A"}}}},
        {"separators cleaned", "[Coro]\n---\nA\n---\n ---\nB\n---", {{C, 1, {"A", "---", "B"}}}},
        {"separator-only section dropped", "[Coro]\n---\n---\n[Puente]\nA", {{BlockKind::Bridge, 1, {"A"}}}},
        {"lines trimmed", "[Coro]\n  A  \n\tB", {{C, 1, {"A", "B"}}}},
        {"paragraphs", "A\nB\n\nC", {{V, 1, {"A", "B"}}, {V, 2, {"C"}}}},
        {"paragraph labels", "Coro:\nA\n\nVerso 2\nB", {{C, 1, {"A"}}, {V, 2, {"B"}}}},
        {"blank line keeps label pending", "Coro\n\nA", {{C, 1, {"A"}}}},
        {"label replaces label", "Coro\nPuente\nA", {{BlockKind::Bridge, 1, {"A"}}}},
        {"numbers given before separators dropped", "A\n\n---\n\nB", {{V, 1, {"A"}}, {V, 3, {"B"}}}},
        {"label 0 counts as no number", "[Coro 0]\nA\n[Coro 0]\nB", {{C, 1, {"A"}}, {C, 2, {"B"}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_to_blocks(c.text), c.expected) << c.name;
        std::string crlf;
        // Runs the same case again with Windows line ends; a carriage return that stayed behind
        // would show up in the lines or keep a label from being recognized.
        for (char ch : c.text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(text_to_blocks(crlf), c.expected) << c.name << " (CRLF)";
    }
}

TEST(LyricsParseSectionLabel, Vocabulary) {
    struct Case {
        const char* label;
        // Two levels of absence: no value means the text is not a label, while a label with an
        // empty number is one that gave none. "Coro99999" keeps its kind and loses the number, and
        // "Coro 0" reports 0, which text_to_blocks later treats as no number.
        std::optional<SectionLabel> expected;
    } cases[] = {
        {"Pre-Coro 2:", SectionLabel{BlockKind::PreChorus, 2}},
        {"pre_chorus", SectionLabel{BlockKind::PreChorus, std::nullopt}},
        {"INTRODUCCIÓN", SectionLabel{BlockKind::Intro, std::nullopt}},
        {"Introduccion", SectionLabel{BlockKind::Intro, std::nullopt}},
        {"Estribillo", SectionLabel{BlockKind::Verse, std::nullopt}},
        {"  Coro 3 ::: ", SectionLabel{C, 3}},
        {"Coro99999", SectionLabel{C, std::nullopt}},
        {"Coro 0", SectionLabel{C, 0}},
        {"Outro", SectionLabel{BlockKind::Ending, std::nullopt}},
        {"Coro x2", std::nullopt},
        {"1", std::nullopt},
        {"Otro", std::nullopt},
        {"Other", std::nullopt},
        {"", std::nullopt},
        {":::", std::nullopt},
        {"Coro 1 y 2", std::nullopt},
        {"estrofa          123", SectionLabel{V, 123}},    // 20 characters
        {"estrofa           123", std::nullopt},           // 21 characters
        {"ESTROFA ÁÉ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_section_label(c.label), c.expected) << c.label;
}

TEST(LyricsBlocksToText, LabelsAndLayout) {
    // A number is left out when the block is number 1 and the sole one of its kind, so a lone
    // verse 2 still shows it. Blocks are joined by a blank line, and one without lines keeps the
    // line feed after its header, hence three line feeds between "[Puente]" and "[Final]".
    struct Case {
        const char* name;
        std::vector<LyricBlock> blocks;
        std::string expected;
    } cases[] = {
        {"empty", {}, ""},
        {"single chorus unnumbered, verses numbered",
         {{C, 1, {"A"}}, {V, 1, {"B"}}, {V, 2, {"C", "---", "D"}}},
         "[Coro]\nA\n\n[Estrofa 1]\nB\n\n[Estrofa 2]\nC\n---\nD"},
        {"lone verse 2 keeps its number", {{V, 2, {"A"}}}, "[Estrofa 2]\nA"},
        {"block without lines", {{BlockKind::Bridge, 1, {}}, {BlockKind::Ending, 1, {"A"}}}, "[Puente]\n\n\n[Final]\nA"},
        {"empty last block ends with line feed", {{BlockKind::Tag, 1, {"A"}}, {BlockKind::Intro, 1, {}}},
         "[Tag]\nA\n\n[Intro]\n"},
        {"every label", {{BlockKind::PreChorus, 1, {"a"}}, {O, 4, {"b"}}}, "[Pre-Coro]\na\n\n[Otro 4]\nb"},
    };
    for (const auto& c : cases) EXPECT_EQ(blocks_to_text(c.blocks), c.expected) << c.name;
}

TEST(LyricsRoundTrip, RenderedTextReadsBack) {
    std::vector<LyricBlock> blocks = {
        {V, 1, {"Cuán grande es Él", "---", "Cantaré"}},
        {BlockKind::PreChorus, 1, {"Sube"}},
        {C, 1, {"Gloria", "Aleluya"}},
        {V, 2, {"Otra vez"}},
        {BlockKind::Bridge, 3, {"Puente"}},
        {BlockKind::Tag, 1, {"x"}},
        {BlockKind::Intro, 2, {"y"}},
        {BlockKind::Ending, 1, {"z"}},
    };
    // Holds because these blocks have trimmed lines, separators just between lines, and numbers
    // that do not repeat within a kind.
    EXPECT_EQ(text_to_blocks(blocks_to_text(blocks)), blocks);

    // What the text cannot keep: untrimmed and empty lines, empty blocks, other numbers,
    // repeated numbers, stray separators.
    std::vector<LyricBlock> lossy = {
        {V, 1, {"  a ", "", "---", "b", "---", "---"}},
        {C, 1, {}},
        {O, 7, {"c"}},
        {V, 1, {"d"}},
    };
    // The chorus had no lines and disappears. "[Otro 7]" is no known label, so it is read as other
    // and counted from 1. The second verse 1 becomes verse 2, since 1 is taken.
    std::vector<LyricBlock> expected = {{V, 1, {"a", "---", "b"}}, {O, 1, {"c"}}, {V, 2, {"d"}}};
    EXPECT_EQ(text_to_blocks(blocks_to_text(lossy)), expected);
}

TEST(LyricsBlockOrderCodes, LetterAndNumber) {
    std::vector<LyricBlock> blocks = {{V, 1, {}}, {BlockKind::PreChorus, 2, {}}, {C, 1, {}}, {BlockKind::Bridge, 12, {}},
                                      {BlockKind::Tag, 1, {}}, {BlockKind::Intro, 1, {}}, {BlockKind::Ending, 3, {}},
                                      {O, 9, {}}};
    // Numbers are copied as they stand, not counted again, so a lone bridge 12 gives b12. The
    // extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(block_order_codes(blocks), (Lines{"v1", "p2", "c1", "b12", "t1", "i1", "e3", "o9"}));
}

TEST(LyricsContentHash, ReducesToLettersAndDigits) {
    auto hash = [](std::vector<LyricBlock> blocks) { return content_hash(blocks); };
    // FNV-1a 64 of the bytes "a": the standard test vector.
    EXPECT_EQ(hash({{V, 1, {"A"}}}), "af63dc4c8601ec8c");
    EXPECT_EQ(hash({}), "");
    // With no letter or digit left the result is an empty text, not the hash of zero bytes, so
    // songs without words do not all share one hash value.
    EXPECT_EQ(hash({{V, 1, {"¡¿ --- ?!", "..."}}}), "");

    auto base = hash({{V, 1, {"Cuán grande es Él", "Señor 2"}}, {C, 1, {"Aleluya"}}});
    EXPECT_EQ(base.size(), 16u);
    // Kind, number, line breaks, spaces, case and punctuation all differ from base, yet the
    // letters and digits in sequence are the same.
    EXPECT_EQ(hash({{C, 4, {"cuán  GRANDE, es él;", "---", "señor2aleluya"}}}), base);
    EXPECT_EQ(hash({{V, 1, {"Cuán grande"}}, {V, 2, {"es Él Señor 2 Aleluya"}}}), base);
    // Accents do count: "Senor" and "Señor" are different texts.
    EXPECT_NE(hash({{V, 1, {"Cuan grande es El", "Senor 2"}}, {C, 1, {"Aleluya"}}}), base);
    // The blocks are hashed in their order, so the same words with the chorus first give another
    // value.
    EXPECT_NE(hash({{C, 1, {"Aleluya"}}, {V, 1, {"Cuán grande es Él", "Señor 2"}}}), base);
}

TEST(LyricsContentHash, LowerCasesEachCharacterOnItsOwn) {
    auto hash = [](const char* line) { return content_hash({{V, 1, {line}}}); };
    // Capital sigma at the end of a word is the small sigma, not the final form.
    EXPECT_EQ(hash("ΟΔΟΣ"), hash("οδοσ"));
    // Lower-casing that looked at the neighbouring letters would turn the last capital into the
    // final form and make these two equal.
    EXPECT_NE(hash("ΟΔΟΣ"), hash("οδος"));
    // Capital I with dot above maps to i and a combining dot, appended whole.
    EXPECT_EQ(hash("İ"), lyrics::hex16(lyrics::fnv1a_64("i\u0307")));
    // Numbers of every kind count: superscript two, Roman numeral.
    EXPECT_NE(hash("²"), "");
    EXPECT_EQ(hash("Ⅻ"), lyrics::hex16(lyrics::fnv1a_64("ⅻ")));
}

}  // namespace
}  // namespace orlenta::lyrics
