/*
 * Checks that a search limited to one translation counts the right verses after translations are
 * deleted, replaced and extended. Writes go through main while searches run on both main and read,
 * so a connection must notice its own changes as well as those committed by the other. The
 * expected counts build on four seeded RVT verses that match mundo.
 */
#include <gtest/gtest.h>

#include "db/bible_fixture.hpp"
#include "db/bible_repo.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

// A failed search is reported and counted as zero, since ASSERT macros need a function returning
// void. std::get throws when the input was understood as something other than a text search.
std::size_t hits(db::Connection& conn, const char* code, const char* input = "mundo") {
    auto result = bible_repo::search_verses(conn, input, code, 200);
    EXPECT_TRUE(result.has_value()) << result.error().message;
    if (!result) return 0;
    return std::get<bible::TextSearch>(*result).hits.size();
}

// Verse ids change hands between translations: neither connection may keep the old owners.
TEST(VerseTranslation, SearchFollowsChangesFromEitherConnection) {
    testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    auto main = db::open_database(path);
    ASSERT_TRUE(main.has_value());
    testing::seed_bibles(*main);
    bible_repo::NewTranslation last{"ULT", "Última", "es", std::nullopt, std::nullopt, {}, {}};
    last.verses = {{43, 1, 1, "el mundo"}, {43, 1, 2, "por el mundo"}};
    ASSERT_TRUE(bible_repo::insert_translation(*main, last).has_value());
    auto read = db::open_read_connection(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(hits(*read, "RVT"), 4u);
    EXPECT_EQ(hits(*read, "ULT"), 2u);
    EXPECT_EQ(hits(*main, "ULT"), 2u);
    EXPECT_EQ(hits(*main, "NONE"), 0u);

    // The new translation takes the deleted one's verse ids.
    ASSERT_TRUE(bible_repo::delete_translation(*main, "ULT").has_value());
    // Three verses follow ULT's two, so a connection that kept the old owners would miscount both
    // codes.
    bible_repo::NewTranslation next{"SIG", "Siguiente", "es", std::nullopt, std::nullopt, {}, {}};
    next.verses = {{43, 1, 1, "mundo nuevo"}, {43, 1, 2, "otro mundo"}, {43, 1, 3, "y el mundo"}};
    ASSERT_TRUE(bible_repo::insert_translation(*main, next).has_value());
    EXPECT_EQ(hits(*main, "SIG"), 3u);
    EXPECT_EQ(hits(*read, "SIG"), 3u);
    EXPECT_EQ(hits(*read, "ULT"), 0u);
    EXPECT_EQ(hits(*read, "RVT"), 4u);

    // Verses added later, one of them with a very large id, lie outside the first id range.
    ASSERT_TRUE(main->exec("INSERT INTO bible_verses (translation_id, book, chapter, verse, text) "
                           "SELECT id, 43, 9, 1, 'mundo final' FROM bible_translations WHERE code = 'RVT'").has_value());
    ASSERT_TRUE(main->exec("INSERT INTO bible_verses (id, translation_id, book, chapter, verse, text) "
                           "SELECT 200000000, id, 43, 9, 2, 'mundo lejano' FROM bible_translations WHERE code = 'RVT'").has_value());
    // Four seeded verses plus the two inserted by plain SQL, which did not pass through
    // insert_translation.
    EXPECT_EQ(hits(*read, "RVT"), 6u);
    EXPECT_EQ(hits(*main, "RVT"), 6u);
    // The added verses must not be credited to SIG, whose ids precede theirs.
    EXPECT_EQ(hits(*read, "SIG"), 3u);
}

}  // namespace
}  // namespace orlenta
