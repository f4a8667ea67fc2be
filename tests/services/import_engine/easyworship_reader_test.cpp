/*
 * Checks the reader of EasyWorship libraries, which keep songs in one SQLite file and their words
 * in another, joined by the song's row id. The sample test compares a real library with known
 * songs and is skipped when the samples are absent; the fixture builds small pairs of databases so
 * that a single column or row can be odd. A song without usable words becomes a failure item in
 * the list, while a table of the wrong shape ends the whole read with an error. The last tests
 * cover finding the two files from a chosen path and splitting author names.
 */
#include <gtest/gtest.h>

#include "db/sqlite.hpp"
#include "services/import_engine/easyworship_reader.hpp"
#include "services/import_engine/foreign_database.hpp"
#include "services/import_engine/library_formats.hpp"
#include "support/fake_app.hpp"
#include "expected_songs.hpp"

namespace orlenta::import_engine {
namespace {

using testing::ExpectedSong;

TEST(EasyWorshipReader, ReadsTheSampleLibrary) {
    auto folder = testing::sample_folder("peer-samples/songs/easyworship/ew6");
    if (!folder) GTEST_SKIP() << "sample files absent";
    auto reader = open_library(*folder);  // the profile folder: found under Databases/Data
    ASSERT_TRUE(reader.has_value()) << reader.error().detail;
    EXPECT_EQ((*reader)->source(), SongSource::EasyWorship);
    auto items = (*reader)->read();
    ASSERT_TRUE(items.has_value()) << items.error().detail;
    testing::expect_songs(*items, {
        {"Amazing Grace", {"John Newton"}, {{"v1", "Amazing grace how sweet the sound,", 4}, {"v2", "T'was grace that taught my heart to fear,", 4}, {"v3", "Through many dangers, toil and snares,", 4}, {"v4", "When we've been there ten thousand years", 4}}, {}},
        {"Beautiful Garden Of Prayer", {"Eleanor Allen Schroll James H. Fillmore"}, {{"c1", "O the beautiful garden, the garden of prayer,", 4}, {"v1", "There's a garden where Jesus is waiting,", 4}, {"v2", "There's a garden where Jesus is waiting,", 4}, {"v3", "There's a garden where Jesus is waiting,", 4}}, {}},
        {"Vi pløjed og vi så'de", {"Matthias Claudius"}, {{"v1", "Vi pløjed og vi så'de", 8}, {"c1", "Alle gode gaver", 4}, {"v2", "Han er jo den, hvis vilje", 8}, {"c2", "Alle gode gaver", 4}, {"v3", "Ja, tak, du kære Fader,", 8}, {"c3", "Alle gode gaver", 4}}, {}},
        {"A Heart Like Thine", {}, {}, {}, kNoWordsText},
    });
    const auto& danish = std::get<NewSong>((*items)[2]);
    // The reference number is kept as free text, so a value that is no number passes through
    // unchanged.
    EXPECT_EQ(danish.ccli, "Den Danske");
    EXPECT_EQ(danish.copyright, "Public Domain");
    // The source id carries more than the row, so the row is taken out of it before comparing.
    EXPECT_EQ(source_id_row(*danish.source_id), "3");
}

// A library made by hand, one table per file; `song_columns` lists the song table's columns.
class EasyWorshipFixture : public ::testing::Test {
protected:
    // Writes both files and closes them on return, so read() opens finished databases. Apart from
    // the row ids the columns have no declared type, and SQLite then stores values as given: 42
    // stays a number and 'x' stays text, which the tests of wrong types rely on. The files must
    // not exist yet, or CREATE TABLE fails. A failed ASSERT here leaves this helper only, not the
    // calling test.
    void make(const std::string& song_columns, const std::string& song_rows, const std::string& word_rows) {
        auto songs = db::Connection::open(dir.path() / "Songs.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        ASSERT_TRUE(songs.exec("CREATE TABLE song (rowid INTEGER PRIMARY KEY, " + song_columns + ");" + song_rows));
        auto words = db::Connection::open(dir.path() / "SongWords.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        ASSERT_TRUE(words.exec("CREATE TABLE word (rowid INTEGER PRIMARY KEY, song_id, words);" + word_rows));
    }
    ImportResult<std::vector<ImportItem>> read() {
        return EasyWorshipReader(dir.path() / "Songs.db", dir.path() / "SongWords.db").read();
    }
    testing::TempDir dir;
};

TEST_F(EasyWorshipFixture, RowsBecomeSongsOrFailures) {
    // Song 1 has two word rows and the later one counts. Its empty line (\par\par) ends the verse,
    // and the line "Coro" is taken as the heading of a chorus, so "Gloria" is all the chorus
    // holds. Song 3 has no title and gets its first line of words instead.
    make("title, author, copyright, reference_number",
         "INSERT INTO song VALUES (1, 'Uno', 'Ana; Luis / Eva & Juan', '', '   ');"
         "INSERT INTO song VALUES (2, 'Dos', 'Pérez, Ana', NULL, '123');"
         "INSERT INTO song VALUES (3, NULL, NULL, NULL, NULL);"
         "INSERT INTO song VALUES (4, 'Sin letra', NULL, NULL, NULL);"
         "INSERT INTO song VALUES (5, 'Nula', NULL, NULL, NULL);"
         "INSERT INTO song VALUES (6, 'Vacía', NULL, NULL, NULL);",
         "INSERT INTO word (song_id, words) VALUES (1, 'vieja');"
         "INSERT INTO word (song_id, words) VALUES (1, '{\\rtf1 Linea uno\\par Linea dos\\par\\par Coro\\par Gloria}');"
         "INSERT INTO word (song_id, words) VALUES (2, 'Santo');"
         "INSERT INTO word (song_id, words) VALUES (3, 'Primera línea\nSegunda');"
         "INSERT INTO word (song_id, words) VALUES (5, NULL);"
         "INSERT INTO word (song_id, words) VALUES (6, '   ');"
         "INSERT INTO word (song_id, words) VALUES (99, 'sin canción');");
    auto items = read();
    ASSERT_TRUE(items.has_value()) << items.error().detail;
    // Six songs give six items in row order, and the words for song 99, which has no song, add
    // nothing. No word row (song 4) and a NULL value (song 5) are the same failure; blank text
    // (song 6) is another one.
    testing::expect_songs(*items, {
        {"Uno", {"Ana", "Luis", "Eva", "Juan"}, {{"v1", "Linea uno", 2}, {"c1", "Gloria", 1}}, {}},
        {"Dos", {"Pérez, Ana"}, {{"v1", "Santo", 1}}, {}},
        {"Primera línea", {}, {{"v1", "Primera línea", 2}}, {}},
        {"Sin letra", {}, {}, {}, kNoWordsText},
        {"Nula", {}, {}, {}, kNoWordsText},
        {"Vacía", {}, {}, {}, kNoLyricsText},
    });
    const auto& first = std::get<NewSong>((*items)[0]);
    EXPECT_EQ(first.ccli, std::nullopt);
    EXPECT_EQ(first.copyright, std::nullopt);
    // The identity is worked out from the Songs.db file, so it can be asked for only once make()
    // has written it.
    EXPECT_EQ(first.source_id, library_source_id(1, library_identity(dir.path() / "Songs.db")));
    EXPECT_EQ(std::get<NewSong>((*items)[1]).ccli, "123");
}

TEST_F(EasyWorshipFixture, OlderSongTableWithoutOptionalColumns) {
    make("title", "INSERT INTO song VALUES (7, 'Solo');", "INSERT INTO word (song_id, words) VALUES (7, 'Letra');");
    auto items = read();
    ASSERT_TRUE(items.has_value()) << items.error().detail;
    testing::expect_songs(*items, {{"Solo", {}, {{"v1", "Letra", 1}}, {}}});
    EXPECT_EQ(std::get<NewSong>((*items)[0]).source_id, library_source_id(7, library_identity(dir.path() / "Songs.db")));
}

TEST_F(EasyWorshipFixture, BrokenDatabasesStopTheRead) {
    // The last two cases have no song at all, which shows that the word rows are checked for
    // themselves and not just when a song asks for them.
    struct Case {
        std::string song_columns, song_rows, word_rows;
    } cases[] = {
        {"author", "", ""},                                                  // no title column
        {"title", "INSERT INTO song VALUES (1, 42);", ""},                   // number as title
        {"title", "", "INSERT INTO word (song_id, words) VALUES ('x', 'a');"},  // text song id
        {"title", "", "INSERT INTO word (song_id, words) VALUES (1, x'00');"},  // blob words
    };
    for (const auto& c : cases) {
        // make() needs a clean start for each case. On the first pass there is nothing to remove,
        // which is no error.
        std::filesystem::remove(dir.path() / "Songs.db");
        std::filesystem::remove(dir.path() / "SongWords.db");
        make(c.song_columns, c.song_rows, c.word_rows);
        auto items = read();
        ASSERT_FALSE(items.has_value()) << c.song_columns << " " << c.song_rows << c.word_rows;
        EXPECT_EQ(items.error().kind, ImportError::Kind::Sqlite);
    }
}

TEST(EasyWorshipLayouts, FoundInTheFolderItsDataFoldersOrBesideAChosenFile) {
    testing::TempDir dir;
    // The upper-case file name checks that the lookup ignores case. The tables declare no rowid
    // column here; SQLite supplies one by itself.
    auto make_pair = [&](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        db::Connection::open(folder / "SONGS.DB", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value().exec("CREATE TABLE song (title)").value();
        db::Connection::open(folder / "SongWords.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value().exec("CREATE TABLE word (song_id, words)").value();
    };
    make_pair(dir.path() / "a");
    make_pair(dir.path() / "b" / "Databases" / "Data");
    make_pair(dir.path() / "c" / "Data");
    // Three folders with the pair at different depths (in the folder, under Databases/Data, under
    // Data), then either file of a pair chosen directly.
    const std::filesystem::path chosen[] = {dir.path() / "a", dir.path() / "b", dir.path() / "c",
                                            dir.path() / "c" / "Data" / "SONGS.DB", dir.path() / "a" / "SongWords.db"};
    for (const auto& path : chosen) {
        auto reader = open_library(path);
        ASSERT_TRUE(reader.has_value()) << path << ": " << reader.error().detail;
        EXPECT_EQ((*reader)->source(), SongSource::EasyWorship) << path;
        auto items = (*reader)->read();
        ASSERT_TRUE(items.has_value()) << path << ": " << items.error().detail;
        // A library without songs is a successful read with an empty list, not an error.
        EXPECT_TRUE(items->empty());
    }
}

TEST(EasyWorshipAuthors, SplitAtSeparatorsOnly) {
    // Between ";" and "/" there are only spaces, and that empty piece is dropped; the other names
    // lose the spaces around them. A comma does not separate, since it may stand inside one name
    // as in "Pérez, Ana".
    EXPECT_EQ(split_author_names(" Ana ;  / Luis&Eva "), (std::vector<std::string>{"Ana", "Luis", "Eva"}));
    EXPECT_EQ(split_author_names("Pérez, Ana, Luis"), (std::vector<std::string>{"Pérez, Ana, Luis"}));
    EXPECT_TRUE(split_author_names("  ").empty());
}

}  // namespace
}  // namespace orlenta::import_engine
