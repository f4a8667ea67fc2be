/*
 * Checks how free search text becomes a full-text query: runs of word characters turn into quoted
 * prefix terms joined with AND, and text without a usable run yields no query.
 */
#include <gtest/gtest.h>

#include "domain/fts_match.hpp"

namespace orlenta::fts {
namespace {

// Quoting keeps OR and NEAR plain words. An apostrophe stays inside a word, but a run of
// apostrophes alone is dropped. Terms stop at twelve, so the 13 is left out.
TEST(FtsMatch, QuotesWordRunsAsPrefixTerms) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    } cases[] = {
        {"", std::nullopt},
        {"  ¿? -- ", std::nullopt},
        {"cristo rey", R"("cristo"* AND "rey"*)"},
        {"Canción", R"("Canción"*)"},
        {"don't", R"("don't"*)"},
        {"'", std::nullopt},
        {"''''", std::nullopt},
        {"' '' ¿'?", std::nullopt},
        {"'' rey '", R"("rey"*)"},
        {"'a", R"("'a"*)"},
        {"a", R"("a"*)"},
        {R"(NEAR(a b) OR "x" -y ^z col:w)", R"("NEAR"* AND "a"* AND "b"* AND "OR"* AND "x"* AND "y"* AND "z"* AND "col"* AND "w"*)"},
        {"uno,dos;tres\ncuatro", R"("uno"* AND "dos"* AND "tres"* AND "cuatro"*)"},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13", R"("1"* AND "2"* AND "3"* AND "4"* AND "5"* AND "6"* AND "7"* AND "8"* AND "9"* AND "10"* AND "11"* AND "12"*)"},
        {"\xff\xfe" "abc", R"("abc"*)"},
    };
    for (const auto& c : cases) EXPECT_EQ(build_match_expression(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace orlenta::fts
