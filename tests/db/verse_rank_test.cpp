/*
 * Checks that verse_rank gives the same scores as SQLite's own bm25 while the verse table changes
 * under two connections to one database file. bm25 depends on the number of rows and on their
 * lengths, so figures kept from before a change would shift the scores. The test writes through
 * main, then compares on both connections, before and after one translation replaces another.
 */
#include <gtest/gtest.h>

#include "db/bible_fixture.hpp"
#include "db/bible_repo.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

// bm25() and verse_rank() side by side for every matching row; the scores must be equal doubles.
void expect_same_scores(db::Connection& conn, const char* match, std::size_t expected_rows) {
    // One statement computes both scores, so they come from the same row and the same state of the
    // database.
    auto stmt = conn.prepare("SELECT rowid, bm25(bible_fts), verse_rank(bible_fts) FROM bible_fts WHERE bible_fts MATCH ?1");
    ASSERT_TRUE(stmt.has_value()) << stmt.error().message;
    stmt->bind(1, match);
    std::size_t rows = 0;
    while (true) {
        auto row = stmt->step();
        ASSERT_TRUE(row.has_value()) << row.error().message;
        if (!*row) break;
        ++rows;
        EXPECT_EQ(stmt->real(1), stmt->real(2)) << match << " row " << stmt->int64(0);
    }
    // Without this count a query that matched nothing would pass with no score compared.
    EXPECT_EQ(rows, expected_rows) << match;
}

TEST(VerseRank, ScoresAreBm25sAcrossChangesFromEitherConnection) {
    testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    auto main = db::open_database(path);
    ASSERT_TRUE(main.has_value());
    testing::seed_bibles(*main);
    bible_repo::NewTranslation more{"MAS", "Más", "es", std::nullopt, std::nullopt, {}, {}};
    more.verses.push_back({43, 1, 1, "mundo mundo en el principio era el Verbo y el Verbo era con Dios"});
    more.verses.push_back({43, 1, 2, "Este era en el principio con Dios y por el mundo"});
    ASSERT_TRUE(bible_repo::insert_translation(*main, more).has_value());
    auto read = db::open_read_connection(path);
    ASSERT_TRUE(read.has_value());

    expect_same_scores(*read, "\"mundo\"*", 6);
    expect_same_scores(*read, "\"porque\"* AND \"dios\"*", 3);
    expect_same_scores(*main, "\"mundo\"*", 6);

    // New rows take the deleted rows' ids, with other lengths.
    ASSERT_TRUE(bible_repo::delete_translation(*main, "MAS").has_value());
    // The replacement verses have 1 and 12 words where the deleted ones had 14 and 11, yet mundo
    // still matches six rows, so the scores have to expose stale lengths.
    bible_repo::NewTranslation other{"OTRA", "Otra", "es", std::nullopt, std::nullopt, {}, {}};
    other.verses.push_back({43, 1, 1, "mundo"});
    other.verses.push_back({43, 1, 2, "el mundo fue hecho por él y el mundo no le conoció"});
    ASSERT_TRUE(bible_repo::insert_translation(*main, other).has_value());
    expect_same_scores(*main, "\"mundo\"*", 6);
    expect_same_scores(*read, "\"mundo\"*", 6);
}

}  // namespace
}  // namespace orlenta
