/*
 * Checks the limits on databases that other programs wrote, through the EasyWorship and OpenLP
 * readers and through ForeignDatabase directly. Two kinds of outcome are told apart: an oversized
 * value costs only the song it belongs to, whereas a view or virtual table in place of a table, or
 * too many rows, ends the read with an error. The databases are made in a temporary folder, with
 * SQLite itself generating the large values and row counts.
 */
#include <gtest/gtest.h>

#include "db/sqlite.hpp"
#include "services/import_engine/easyworship_reader.hpp"
#include "services/import_engine/foreign_database.hpp"
#include "services/import_engine/openlp_reader.hpp"
#include "support/fake_app.hpp"

namespace orlenta::import_engine {
namespace {

// A value just over the limit of one field.
const std::string kHugeValue = "printf('%.*c', " + std::to_string(kMaxForeignValueBytes + 1) + ", 'x')";

class ForeignFiles : public ::testing::Test {
protected:
    // An existing file is opened and added to, not replaced, so a test that uses a name twice must
    // remove the file or write SQL that allows for it.
    std::filesystem::path make(const std::string& name, const std::string& sql) {
        auto path = dir.path() / name;
        auto conn = db::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        EXPECT_TRUE(conn.exec(sql).has_value()) << sql;
        return path;
    }
    testing::TempDir dir;
};

TEST_F(ForeignFiles, OnlyOrdinaryTablesAreRead) {
    // A view that would yield rows for ever (and a table of the same name nowhere).
    const std::string endless =
        "CREATE VIEW word AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
        "SELECT n AS song_id, printf('%.*c', 1000, 'x') AS words FROM r;";
    const std::string cases[] = {
        endless,
        "CREATE VIRTUAL TABLE word USING fts5(song_id, words);",
    };
    for (const auto& words_sql : cases) {
        // The next case creates "word" again and would clash with the one in this file. Songs.db
        // stays, hence the IF NOT EXISTS below; its extra row does not matter because the read
        // fails.
        std::filesystem::remove(dir.path() / "SongWords.db");
        auto songs = make("Songs.db", "CREATE TABLE IF NOT EXISTS song (title); INSERT INTO song VALUES ('Uno');");
        auto words = make("SongWords.db", words_sql);
        auto items = EasyWorshipReader(songs, words).read();
        ASSERT_FALSE(items.has_value()) << words_sql;
        EXPECT_EQ(items.error().kind, ImportError::Kind::Sqlite);
        // The kind of object has to be checked before any row is fetched: reading the endless view
        // would keep this test from finishing.
        EXPECT_EQ(items.error().detail, "«word» de la base «SongWords.db» no es una tabla");
    }
}

TEST_F(ForeignFiles, AValueOverTheLimitFailsItsSongOnly) {
    // Without a declared key the rows get ids 1 to 4 in the order of insertion, which the song_id
    // values below refer to. Song 2 has oversized words and song 4 an oversized title.
    auto songs = make("Songs.db",
                      "CREATE TABLE song (title);"
                      "INSERT INTO song VALUES ('Uno'), ('Larga'), ('Tres');"
                      "INSERT INTO song VALUES (" + kHugeValue + ");");
    auto words = make("SongWords.db",
                      "CREATE TABLE word (song_id, words);"
                      "INSERT INTO word VALUES (1, 'uno'), (2, " + kHugeValue + "), (3, 'tres'), (4, 'cuatro');");
    auto items = EasyWorshipReader(songs, words).read();
    ASSERT_TRUE(items.has_value()) << items.error().detail;
    ASSERT_EQ(items->size(), 4u);
    EXPECT_EQ(std::get<NewSong>((*items)[0]).title, "Uno");
    EXPECT_EQ(std::get<ImportFailure>((*items)[1]), (ImportFailure{"Larga", kOversizedValueText}));
    EXPECT_EQ(std::get<NewSong>((*items)[2]).title, "Tres");
    // The title is the very value that could not be read, so the failure has an empty one, and the
    // good words of song 4 do not save it. Song 2 above keeps its title "Larga".
    EXPECT_EQ(std::get<ImportFailure>((*items)[3]), (ImportFailure{"", kOversizedValueText}));

    auto openlp = make("songs.sqlite",
                       "CREATE TABLE authors (id INTEGER PRIMARY KEY, display_name);"
                       "CREATE TABLE authors_songs (author_id, song_id);"
                       "CREATE TABLE songs (id INTEGER PRIMARY KEY, title, lyrics);"
                       "INSERT INTO songs VALUES (1, 'Enorme', " + kHugeValue + "), (2, 'Breve', '<song><lyrics><verse label=\"1\">Una línea</verse></lyrics></song>');");
    items = OpenLpReader(openlp).read();
    ASSERT_TRUE(items.has_value()) << items.error().detail;
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(std::get<ImportFailure>((*items)[0]), (ImportFailure{"Enorme", kOversizedValueText}));
    EXPECT_EQ(std::get<NewSong>((*items)[1]).title, "Breve");
}

TEST_F(ForeignFiles, RowsAreBoundedPerDatabase) {
    // One row more than allowed: the recursive query counts up to its LIMIT, and NULL values keep
    // the file small.
    auto path = make("many.db",
                     "CREATE TABLE t (v);"
                     "INSERT INTO t WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT " +
                         std::to_string(kMaxForeignRows + 1) + ") SELECT NULL FROM r;");
    auto db = ForeignDatabase::open(path);
    ASSERT_TRUE(db.has_value());
    std::uint64_t seen = 0;
    auto done = db->read_table(
        "t", "v", [&](const db::Statement&) -> ImportResult<void> { return ++seen, ImportResult<void>{}; },
        [](std::int64_t) -> ImportResult<void> { return {}; });
    ASSERT_FALSE(done.has_value());
    // With 1,000,001 rows the callback runs 1,000,000 times and the next row ends the read, so the
    // limit itself is still allowed. Rows already handed over are not taken back; a caller must
    // drop them when the result is an error.
    EXPECT_EQ(seen, kMaxForeignRows);
    EXPECT_EQ(done.error().detail, "la base «many.db» supera el límite de 1000000 registros leídos");
}

}  // namespace
}  // namespace orlenta::import_engine
