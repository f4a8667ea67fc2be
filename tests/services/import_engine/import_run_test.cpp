/*
 * Tests the storing half of an import against a real database file: items go in through
 * store_items, or a library's path through run_song_import, and the outcome is read back from the
 * report, the progress calls and SQL counts. The tests need the database lock to be free between
 * chunks, a bad song to cost only itself, and a repeated import to add nothing. Duplicates are
 * decided within one library, with a fallback to the lyrics for older records. The last test runs
 * finish_read_song by itself, without a database.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "db/database.hpp"
#include "db/song_queries.hpp"
#include "db/sqlite.hpp"
#include "services/import_engine/import_run.hpp"
#include "support/fake_app.hpp"
#include "expected_songs.hpp"

namespace orlenta::import_engine {
namespace {

// The title is part of the single line of lyrics, so songs with different titles also differ in
// their words. That matters where duplicates are found by lyrics.
NewSong make_song(const std::string& title, std::optional<std::string> source_id = std::nullopt) {
    NewSong song;
    song.title = title;
    song.blocks = {{BlockKind::Verse, 1, {"Letra de " + title}}};
    song.source = SongSource::OpenLyrics;
    song.source_id = std::move(source_id);
    return song;
}

class ImportRun : public ::testing::Test {
protected:
    void SetUp() override {
        auto conn = db::open_database(dir.path() / "orlenta.db");
        ASSERT_TRUE(conn.has_value()) << conn.error().detail;
        **app.state().db.lock() = std::move(*conn);
    }
    // Takes the database lock itself, so it must not be called by code that holds it. It reads the
    // first column of the first row without checking that there is one; use it with queries that
    // return a row, such as count(*).
    std::int64_t scalar(const std::string& sql) {
        return with_main_connection(app.state(), [&](db::Connection& conn) -> AppResult<std::int64_t> {
                   auto stmt = conn.prepare(sql).value();
                   (void)stmt.step();
                   return stmt.int64(0);
               }).value();
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    // Each progress call is recorded as a pair of done and total. A test that puts its own
    // function in on_progress has to record them itself.
    ImportRunHooks hooks{[this](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); }, {}};
    // Declared before app, which is built from its path. Members are destroyed in reverse order,
    // so the app goes before its folder.
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
};

TEST_F(ImportRun, AnEmptyLibraryStillLeavesItsLogRow) {
    auto report = store_items(app.state(), SongSource::OpenLp, "/vacía", {}, hooks).value();
    // The report spells the source "open_lp" while the log row checked below has "openlp"; the two
    // spellings are separate and both are fixed here.
    EXPECT_EQ(compact(Json(report)), R"({"source":"open_lp","total":0,"imported":0,"duplicates":0,"failures":[]})");
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(scalar("SELECT count(*) FROM import_log WHERE source = 'openlp' AND path = '/vacía' AND imported = 0 "
                     "AND skipped = 0 AND failed = 0"),
              1);
}

TEST_F(ImportRun, StoresInChunksOf25AndReportsAfterEach) {
    std::vector<ImportItem> items;
    for (int i = 0; i < 60; ++i) {
        // Item 30 falls into the second chunk. It counts as done in the progress but adds no song
        // to the table.
        if (i == 30) items.push_back(ImportFailure{"Rota", "OpenLyrics inválido: x"});
        else items.push_back(make_song("Canción " + std::to_string(i), "id" + std::to_string(i)));
    }
    // Between chunks another command gets the library: what the hook sees is committed.
    std::vector<std::int64_t> seen;
    hooks.on_progress = [&](std::uint64_t done, std::uint64_t total) {
        progress.emplace_back(done, total);
        // The count runs on another thread, as another command would, and waits at most ten
        // seconds for the lock. A direct call from the hook would ask for the lock on the
        // importing thread itself.
        auto count = std::async(std::launch::async, [&] { return scalar("SELECT count(*) FROM songs"); });
        ASSERT_EQ(count.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the lock is still held";
        seen.push_back(count.get());
    };
    auto report = store_items(app.state(), SongSource::OpenLyrics, dir.path(), std::move(items), hooks).value();
    EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{25, 60}, {50, 60}, {60, 60}}));
    // After 25 items there are 25 songs; after 50 there are 49, because of the failure at item 30;
    // after 60 there are 59.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{25, 49, 59}));
    EXPECT_EQ(report.total, 60u);
    EXPECT_EQ(report.imported, 59u);
    EXPECT_EQ(report.failures, (std::vector<ImportFailure>{{"Rota", "OpenLyrics inválido: x"}}));
    // No item is lost or counted twice: 59 + 0 + 1 = 60.
    EXPECT_EQ(report.imported + report.duplicates + report.failures.size(), report.total);
}

TEST_F(ImportRun, OneBadSongCostsOnlyItself) {
    with_main_connection(app.state(), [](db::Connection& conn) -> AppResult<void> {
        // A temporary trigger exists on this connection only, and the import uses the same one.
        // ABORT undoes the failing statement but leaves the transaction open, so the other songs
        // of the chunk can still be stored.
        EXPECT_TRUE(conn.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON songs WHEN NEW.title = 'Mala' "
                              "BEGIN SELECT RAISE(ABORT, 'canción rechazada'); END"));
        return {};
    }).value();
    std::vector<ImportItem> items = {make_song("Antes", "a"), make_song("Mala", "m"), make_song("Después", "d"),
                                     make_song("Otra vez", "a")};
    auto report = store_items(app.state(), SongSource::OpenLyrics, "x", std::move(items), hooks).value();
    EXPECT_EQ(report.imported, 2u);
    EXPECT_EQ(report.duplicates, 1u);  // the same source id twice in one chunk
    EXPECT_EQ(report.failures, (std::vector<ImportFailure>{{"Mala", "canción rechazada"}}));
    EXPECT_EQ(scalar("SELECT count(*) FROM songs"), 2);
    // One block for each stored song: the refused song and the duplicate leave no blocks behind.
    EXPECT_EQ(scalar("SELECT count(*) FROM song_blocks"), 2);
    // Found without the accent, so the search index folds "Después" to "despues".
    EXPECT_EQ(scalar("SELECT count(*) FROM songs_fts WHERE songs_fts MATCH 'despues'"), 1);
    EXPECT_EQ(scalar("SELECT failed FROM import_log"), 1);
}

TEST_F(ImportRun, ARerunReportsEverySongAsDuplicate) {
    auto folder = testing::sample_folder("openlyrics/songs");
    if (!folder) GTEST_SKIP() << "sample files absent";
    auto first = run_song_import(app.state(), *folder).value();
    EXPECT_EQ(first.total, 28u);
    EXPECT_EQ(first.imported, 28u);
    EXPECT_TRUE(first.failures.empty());
    progress.clear();
    auto second = run_song_import(app.state(), *folder, hooks).value();
    EXPECT_EQ(compact(Json(second)),
              R"({"source":"open_lyrics","total":28,"imported":0,"duplicates":28,"failures":[]})");
    // Duplicates count as progress too: 28 songs make one chunk of 25 and a last one of 3.
    EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{25, 28}, {28, 28}}));
    EXPECT_EQ(scalar("SELECT count(*) FROM songs"), 28);
    EXPECT_EQ(scalar("SELECT count(*) FROM import_log WHERE source = 'openlyrics' AND skipped = 28"), 1);
    // The imported songs are searchable.
    EXPECT_EQ(scalar("SELECT count(*) FROM songs_fts WHERE songs_fts MATCH 'wretch'"), 1);
}

// An OpenLP song database whose song ids are 1, 2 … in the order of the lyrics given.
std::filesystem::path make_openlp(const std::filesystem::path& path, const std::vector<std::string>& lyrics) {
    // Each text serves as title and as lyrics. It is put into the XML as it stands, so it must not
    // contain characters such as "<" or "&".
    std::filesystem::create_directories(path.parent_path());
    auto conn = db::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
    conn.exec("CREATE TABLE authors (id INTEGER PRIMARY KEY, display_name);"
              "CREATE TABLE authors_songs (author_id, song_id);"
              "CREATE TABLE songs (id INTEGER PRIMARY KEY, title, lyrics);").value();
    for (const auto& text : lyrics) {
        auto stmt = conn.prepare("INSERT INTO songs (title, lyrics) VALUES (?1, ?2)").value();
        stmt.bind(1, text).bind(2, "<song><lyrics><verse label=\"1\">" + text + "</verse></lyrics></song>");
        stmt.run().value();
    }
    return path;
}

TEST_F(ImportRun, SongsOfAnotherLibraryAreNotDuplicates) {
    auto first = make_openlp(dir.path() / "a" / "songs.sqlite", {"Primera de A", "Segunda de A"});
    auto second = make_openlp(dir.path() / "b" / "songs.sqlite", {"Primera de B", "Segunda de B", "Tercera de B"});
    // Runs a whole import and returns the songs added and the duplicates, in that order.
    auto run = [&](const std::filesystem::path& path) {
        auto report = run_song_import(app.state(), path).value();
        return std::pair{report.imported, report.duplicates};
    };
    EXPECT_EQ(run(first), (std::pair<std::uint64_t, std::uint64_t>{2, 0}));
    // Rows 1 and 2 of this library have the same ids as those of the first one, yet all three
    // songs are new: a row id counts only together with its library.
    EXPECT_EQ(run(second), (std::pair<std::uint64_t, std::uint64_t>{3, 0}));
    EXPECT_EQ(run(second), (std::pair<std::uint64_t, std::uint64_t>{0, 3}));
    // The same library copied elsewhere: the same rows with the same lyrics.
    std::filesystem::copy_file(first, dir.path() / "copia.sqlite");
    EXPECT_EQ(run(dir.path() / "copia.sqlite"), (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
    // 2 + 3 songs; neither the second run nor the copy under another path added any.
    EXPECT_EQ(scalar("SELECT count(*) FROM songs"), 5);
}

TEST_F(ImportRun, SongsStoredUnderTheOlderRowIdKeyAreFoundByTheirLyrics) {
    // Imported before source ids named the library: song 1 with the same lyrics is that song, song
    // 2 with other lyrics is another library's.
    std::vector<ImportItem> older = {make_song("Uno", "1"), make_song("Dos", "2")};
    // make_song marks its songs as OpenLyrics, but these must have the same source as the OpenLP
    // library imported below.
    for (auto& item : older) std::get<NewSong>(item).source = SongSource::OpenLp;
    // Gives song 1 the words of row 1 in the library. The titles still differ ("Uno" and
    // "Primera"), so the match cannot come from them. Song 2 keeps "Letra de Dos" and does not
    // match "Segunda".
    std::get<NewSong>(older[0]).blocks = {{BlockKind::Verse, 1, {"Primera"}}};
    store_items(app.state(), SongSource::OpenLp, "antes", std::move(older)).value();
    auto library = make_openlp(dir.path() / "songs.sqlite", {"Primera", "Segunda"});
    auto report = run_song_import(app.state(), library).value();
    EXPECT_EQ(report.imported, 1u);
    EXPECT_EQ(report.duplicates, 1u);
    // The two older songs and the one new song; the song that was recognised is not stored again.
    EXPECT_EQ(scalar("SELECT count(*) FROM songs"), 3);
}

TEST_F(ImportRun, ASongPastTheSizeLimitIsAFailureOfItsOwn) {
    // A generated OpenLyrics song of thousands of verses, far under the file size cap.
    std::string xml = "<song><properties><titles><title>Monstruo</title></titles></properties><lyrics>";
    // 3000 verses against a limit of 500 sections.
    for (int i = 1; i <= 3000; ++i)
        xml += "<verse name=\"v" + std::to_string(i) + "\"><lines>linea " + std::to_string(i) + " de la canción</lines></verse>";
    xml += "</lyrics></song>";
    std::filesystem::create_directories(dir.path() / "lib");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the import reads the folder.
    std::ofstream(dir.path() / "lib" / "monstruo.xml") << xml;
    std::ofstream(dir.path() / "lib" / "breve.xml") << "<song><lyrics><verse name=\"v1\"><lines>Breve</lines></verse></lyrics></song>";
    auto report = run_song_import(app.state(), dir.path() / "lib").value();
    EXPECT_EQ(report.imported, 1u);
    EXPECT_EQ(report.failures, (std::vector<ImportFailure>{{"Monstruo", "La letra admite hasta 500 secciones"}}));
}

// A bracket of chord-like text reads once, however long: the import ends with its report.
TEST_F(ImportRun, LongBracketsInOpenLpLyricsImport) {
    // Just the tables; the rows are added below because their titles must differ from their
    // lyrics.
    auto library = make_openlp(dir.path() / "songs.sqlite", {});
    auto conn = db::Connection::open(library, SQLITE_OPEN_READWRITE).value();
    // "Gloria" has 10,010 characters and fits under the limit of 50,000. "Cifras" has 1,000,002
    // and is refused for its length, but its bracket has to be read through in reasonable time
    // first. "Santo" has an ordinary chord.
    for (auto [title, text] : {std::pair<std::string, std::string>{"Gloria", "Gloria [C" + std::string(10000, 'm') + "]"},
                               {"Cifras", "[" + std::string(1000000, '7') + "]"}, {"Santo", "[Do]Santo"}}) {
        auto stmt = conn.prepare("INSERT INTO songs (title, lyrics) VALUES (?1, ?2)").value();
        stmt.bind(1, title).bind(2, "<song><lyrics><verse label=\"1\">" + text + "</verse></lyrics></song>");
        stmt.run().value();
    }
    auto report = run_song_import(app.state(), library).value();
    EXPECT_EQ(report.imported, 2u);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0], (ImportFailure{"Cifras", "La letra admite hasta 50000 caracteres"}));
    EXPECT_EQ(scalar("SELECT count(*) FROM songs WHERE title IN ('Gloria', 'Santo')"), 2);
}

TEST_F(ImportRun, NoLibraryOrAPoisonedLockEndsTheRun) {
    std::vector<ImportItem> items = {make_song("Uno")};
    // SetUp fills only the fixture's own app, so this state has no connection.
    testing::FakeApp empty{dir.path()};
    // The items are passed as a copy here, so the second call below gets the same list.
    auto not_ready = store_items(empty.state(), SongSource::OpenLyrics, "x", items);
    ASSERT_FALSE(not_ready);
    EXPECT_EQ(display_app_error(not_ready.error()), "la base de datos aún no está lista");
    // From here on taking the lock reports an error, and the import must return that error instead
    // of a report of failed songs.
    app.state().db.poison();
    auto poisoned = store_items(app.state(), SongSource::OpenLyrics, "x", items);
    ASSERT_FALSE(poisoned);
    EXPECT_EQ(display_app_error(poisoned.error()), "poisoned lock: another task failed inside");
}

TEST(FinishReadSong, SettlesTitleBlocksAndOrder) {
    // A small song with one flaw of each kind: stray spaces in the title, fields that hold nothing
    // but spaces (a no-break space counts as one), a chorus given in two parts, a verse without
    // lines, and an order naming blocks that are not there.
    NewSong song;
    song.title = "  Cristo \t vive\n";
    song.alt_title = " ";
    song.copyright = "\u00A0";
    song.blocks = {{BlockKind::Chorus, 1, {"a"}}, {BlockKind::Verse, 1, {}}, {BlockKind::Chorus, 1, {"b"}},
                   {BlockKind::Verse, 2, {"c"}}};
    song.verse_order = {"v1", "c1", "v3", "v2", "c1"};
    auto finished = std::get<NewSong>(finish_read_song(song));
    EXPECT_EQ(finished.title, "Cristo vive");
    // The parts of chorus 1 are joined at the place of the first one, and the empty verse 1 is
    // dropped.
    EXPECT_EQ(finished.blocks, (std::vector<LyricBlock>{{BlockKind::Chorus, 1, {"a", "b"}}, {BlockKind::Verse, 2, {"c"}}}));
    // v1 was dropped with its block and v3 did not exist, so both leave the order. The repeated c1
    // stays, since a block may be sung more than once.
    EXPECT_EQ(finished.verse_order, (std::vector<std::string>{"c1", "v2", "c1"}));
    EXPECT_FALSE(finished.alt_title);
    EXPECT_FALSE(finished.copyright);

    NewSong untitled;
    untitled.blocks = {{BlockKind::Verse, 1, {"X", "Y"}}};
    // Without a title the first line of the lyrics takes its place.
    EXPECT_EQ(std::get<NewSong>(finish_read_song(untitled)).title, "X");
    EXPECT_EQ(std::get<ImportFailure>(finish_read_song(NewSong{})), (ImportFailure{"(sin título)", "la canción no contiene letra"}));
    NewSong empty_blocks;
    empty_blocks.title = "T";
    empty_blocks.blocks = {{BlockKind::Verse, 1, {}}};
    // Blocks without lines count as no lyrics at all, but the failure keeps the title it was
    // given.
    EXPECT_EQ(std::get<ImportFailure>(finish_read_song(empty_blocks)), (ImportFailure{"T", "la canción no contiene letra"}));

    // Past what one song may hold: a failure named by the start of its title.
    NewSong wordy;
    // Title and lyrics are both too long here. The lyrics are reported, so their limit is checked
    // first, and the title in the failure is cut to 120 characters and an ellipsis.
    wordy.title = std::string(5000, 't');
    wordy.blocks = {{BlockKind::Verse, 1, {std::string(50001, 'a')}}};
    EXPECT_EQ(std::get<ImportFailure>(finish_read_song(wordy)),
              (ImportFailure{std::string(120, 't') + "…", "La letra admite hasta 50000 caracteres"}));
    // With short lyrics the 5000-character title is what remains over its limit of 1000.
    wordy.blocks = {{BlockKind::Verse, 1, {"a"}}};
    EXPECT_EQ(std::get<ImportFailure>(finish_read_song(wordy)).reason, "El campo «Título» admite hasta 1000 caracteres");
}

}  // namespace
}  // namespace orlenta::import_engine
