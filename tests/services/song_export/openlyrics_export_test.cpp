/*
 * Exports songs to OpenLyrics files and checks the file names, the report and that reading the
 * files again gives the same songs. The first tests look at naming alone: how a title becomes a
 * file name and what happens when that name is taken. The others fill a database, export it and
 * open the export folder with the import engine. describe turns each song into one line of text,
 * and both sides are sorted before comparison because the files need not come back in the order of
 * the songs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "db/database.hpp"
#include "db/song_repo.hpp"
#include "services/import_engine/import_run.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/song_export/openlyrics_export.hpp"
#include "support/fake_app.hpp"

namespace orlenta::song_export {
namespace {

// These libraries live beside their exports; no folder of a running program is at stake.
const files::ProtectedFolders kNoLibrary{};

// The name depends on what the folder already holds, not just on the title. The parent check
// proves that a title with slashes cannot move the file into another folder.
std::string file_name(const std::filesystem::path& dir, std::string_view title) {
    auto path = openlyrics_file_path(dir, title);
    EXPECT_EQ(path.parent_path(), dir);
    return path.filename().string();
}

TEST(OpenLyricsFilePath, TitlesBecomeSafeNames) {
    testing::TempDir dir;
    // Nothing is written here, so no name is ever taken and none gets a number. Outer spaces go
    // first and outer dots after them: "  .¿?.  " shrinks to "¿?" and becomes "__", while ". hola
    // ." loses its dots and keeps the inner spaces. A title with nothing left falls back to
    // cancion. The limit is 80 characters, not bytes: the last case starts with é, two bytes in
    // UTF-8, and still keeps 79 more letters.
    struct Case {
        std::string title, name;
    } cases[] = {
        {"Cristo vive", "Cristo vive.xml"},
        {"¿Quién es?", "_Quién es_.xml"},
        {"Canción ñandú ²", "Canción ñandú ².xml"},
        {"a/b:c,\"d\"", "a_b_c__d_.xml"},
        {"...", "cancion.xml"},
        {"  .¿?.  ", "__.xml"},
        {". hola .", " hola .xml"},
        {"", "cancion.xml"},
        {std::string(100, 'x'), std::string(80, 'x') + ".xml"},
        {std::string(90, 'x').replace(0, 2, "é"), "é" + std::string(79, 'x') + ".xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(file_name(dir.path(), c.title), c.name) << c.title;
}

TEST(OpenLyricsFilePath, NeverReusesATakenName) {
    testing::TempDir dir;
    auto folder = files::TargetFolder::open(dir.path(), kNoLibrary, dir.path());
    ASSERT_TRUE(folder.has_value()) << folder.error().text;
    // Writes the title four times, a and b in turn. The first a takes Gloria.xml and the first b
    // Gloria (2).xml, so the b read back below shows that the second round overwrote nothing.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(write_new_file(*folder, "Gloria", "a").has_value());
        ASSERT_TRUE(write_new_file(*folder, "Gloria", "b").has_value());
    }
    // A folder of that name counts as taken too, although it is no song file.
    std::filesystem::create_directory(dir.path() / "Santo.xml");
    EXPECT_EQ(file_name(dir.path(), "Santo"), "Santo (2).xml");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted. A space sorts before a dot, which
    // puts the numbered names ahead of Gloria.xml.
    std::sort(names.begin(), names.end());
    // Only finished files: no temporary file is left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"Gloria (2).xml", "Gloria (3).xml", "Gloria (4).xml", "Gloria.xml", "Santo.xml"}));
    std::ifstream first(dir.path() / "Gloria (2).xml");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "b");
}

// Songs written with varied authors, blocks, verse orders and a few equal titles.
NewSong sample_song(int i) {
    NewSong song;
    // With 300 songs, numbers 250 to 299 repeat the titles of 0 to 49 unless the suffix differs: 1
    // and 251 are both "Canción 1", but 7 has the suffix and 257 does not. The ampersand and angle
    // brackets need escaping in XML.
    song.title = "Canción " + std::to_string(i % 250) + (i % 7 == 0 ? " & <amigos>" : "");
    if (i % 3 != 0) song.authors = {"Autor " + std::to_string(i), "Ana \"la\" O'Neil"};
    song.blocks.push_back({BlockKind::Verse, 1, {"Primera línea " + std::to_string(i), "segunda & última"}});
    song.blocks.push_back({BlockKind::Chorus, 1, {"Coro de " + std::to_string(i)}});
    if (i % 2 == 0) song.blocks.push_back({BlockKind::Verse, 2, {"Otra estrofa", "con <tres>", "líneas"}});
    if (i % 5 == 0) song.blocks.push_back({BlockKind::Bridge, 1, {"Puente"}});
    // Uses the same condition as the second verse above, so the order never names a block that the
    // song lacks.
    if (i % 2 == 0) song.verse_order = {"v1", "c1", "v2", "c1"};
    return song;
}

// Joins the fields that must survive the round trip, with separators that keep authors, order and
// lines apart. A field not written here, such as the tempo, is not compared by the tests.
std::string describe(const NewSong& song) {
    std::ostringstream out;
    out << song.title << "|" << song.alt_title.value_or("") << "|";
    for (const auto& a : song.authors) out << a << ";";
    out << "|";
    for (const auto& c : song.verse_order) out << c << " ";
    for (const auto& block : song.blocks) {
        out << "|" << static_cast<int>(block.kind) << block.number << ":";
        for (const auto& line : block.lines) out << line << "/";
    }
    return out.str();
}

TEST(OpenLyricsExport, WholeLibraryReimportsToTheSameSongs) {
    testing::TempDir dir;
    AppState state;
    **state.db.lock() = db::open_database(dir.path() / "orlenta.db").value();
    std::vector<std::string> expected;
    {
        // The inner block releases the database before the export, which gets the same state and
        // reads the songs from it.
        auto guard = state.db.lock();
        for (int i = 0; i < 300; ++i) {
            auto song = sample_song(i);
            ASSERT_TRUE(song_repo::insert_song(***guard, song).has_value());
            expected.push_back(describe(song));
        }
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    // Neither folder exists yet; the export has to create both levels.
    auto out = dir.path() / "export" / "songs";
    auto report = export_openlyrics_files(state, std::nullopt, out.string(), kNoLibrary,
                                          [&](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(report.has_value()) << report.error().detail;
    EXPECT_EQ(report->exported, 300u);
    EXPECT_TRUE(report->failed.empty());
    EXPECT_EQ(report->dir, out.string());
    // Twelve calls for 300 songs is one for every 25, so progress is reported in batches. The last
    // call must still show the full count.
    EXPECT_EQ(progress.size(), 12u);
    EXPECT_EQ(progress.back(), (std::pair<std::uint64_t, std::uint64_t>{300, 300}));
    EXPECT_TRUE(std::filesystem::exists(out / "Canción 7 _ _amigos_.xml"));
    // Song 251 has the same title as song 1 and therefore gets the number.
    EXPECT_TRUE(std::filesystem::exists(out / "Canción 1 (2).xml"));

    auto reader = import_engine::open_library(out);
    ASSERT_TRUE(reader.has_value()) << reader.error().detail;
    auto items = (*reader)->read();
    ASSERT_TRUE(items.has_value());
    std::vector<std::string> got;
    for (auto& item : *items) {
        // The message after the assertion is evaluated only when it fails. Taking the
        // ImportFailure from an item that holds a song would throw.
        ASSERT_TRUE(std::holds_alternative<NewSong>(item)) << std::get<import_engine::ImportFailure>(item).reason;
        got.push_back(describe(std::get<NewSong>(item)));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// Every song of the shared sample libraries, imported, exported and imported again from the
// export, keeps its titles, authors, blocks and verse order.
TEST(OpenLyricsExport, SampleLibrariesSurviveExportAndReimport) {
    auto base = std::filesystem::path(ORLENTA_TESTDATA_DIR);
    // The sample files are not required for a test run, so a missing folder skips the test instead
    // of failing it.
    if (!std::filesystem::exists(base / "openlyrics")) GTEST_SKIP() << "sample files absent";
    for (const auto* library : {"openlyrics/songs", "openlyrics/examples", "peer-samples/songs/openlyrics",
                                "peer-samples/songs/openlp/songs-2.4.6.sqlite", "peer-samples/songs/easyworship/ew6"}) {
        SCOPED_TRACE(library);
        testing::TempDir dir;
        AppState state;
        **state.db.lock() = db::open_database(dir.path() / "orlenta.db").value();
        auto reader = import_engine::open_library(base / library);
        ASSERT_TRUE(reader.has_value()) << reader.error().detail;
        auto items = (*reader)->read();
        ASSERT_TRUE(items.has_value()) << items.error().detail;
        std::vector<std::string> expected;
        // Items the reader could not turn into a song are passed over here. The second reading is
        // stricter: everything in the export must be a song. This loop also has to run before
        // store_items, which takes the items away by move.
        for (const auto& item : *items)
            if (const auto* song = std::get_if<NewSong>(&item)) expected.push_back(describe(*song));
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(import_engine::store_items(state, (*reader)->source(), base / library, std::move(*items)).has_value());

        auto out = dir.path() / "export";
        auto report = export_openlyrics_files(state, std::nullopt, out.string(), kNoLibrary);
        ASSERT_TRUE(report.has_value()) << report.error().detail;
        EXPECT_TRUE(report->failed.empty());
        auto again = import_engine::open_library(out);
        ASSERT_TRUE(again.has_value()) << again.error().detail;
        auto reread = (*again)->read();
        ASSERT_TRUE(reread.has_value());
        std::vector<std::string> got;
        for (const auto& item : *reread) {
            ASSERT_TRUE(std::holds_alternative<NewSong>(item)) << std::get<import_engine::ImportFailure>(item).reason;
            got.push_back(describe(std::get<NewSong>(item)));
        }
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
}

// An explicit list is exported entry by entry: the repeated id gives two files, the second with a
// number, and the unknown id 999 is reported without stopping the one after it.
TEST(OpenLyricsExport, ChosenSongsInTheirOrderWithFailuresListed) {
    testing::TempDir dir;
    AppState state;
    **state.db.lock() = db::open_database(dir.path() / "orlenta.db").value();
    std::int64_t id = 0;
    {
        auto guard = state.db.lock();
        id = song_repo::insert_song(***guard, sample_song(1)).value().id;
    }
    auto out = dir.path() / "out";
    auto report = export_openlyrics_files(state, std::vector<std::int64_t>{id, 999, id}, out.string(), kNoLibrary);
    ASSERT_TRUE(report.has_value()) << report.error().detail;
    EXPECT_EQ(report->exported, 2u);
    ASSERT_EQ(report->failed.size(), 1u);
    EXPECT_TRUE(report->failed[0].starts_with("#999: ")) << report->failed[0];
    EXPECT_TRUE(std::filesystem::exists(out / "Canción 1 (2).xml"));

    // An empty list means no songs, unlike an absent one, which means the whole library. The
    // folder is still created, and the callback must not be called.
    auto empty = export_openlyrics_files(state, std::vector<std::int64_t>{}, (dir.path() / "vacía").string(), kNoLibrary,
                                         [](std::uint64_t, std::uint64_t) { ADD_FAILURE() << "no progress expected"; });
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->exported, 0u);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "vacía"));

    // A regular file stands where a parent folder would be needed, so the target cannot be created
    // and the export fails as a whole.
    std::ofstream(dir.path() / "archivo") << "x";
    auto blocked = export_openlyrics_files(state, std::nullopt, (dir.path() / "archivo" / "sub").string(), kNoLibrary);
    EXPECT_FALSE(blocked.has_value());

    // A state whose database was never opened. Exporting everything fails outright, because the
    // list of songs has to come from the database. With explicit ids the call succeeds and the
    // same reason is given for each song.
    AppState closed;
    auto not_ready = export_openlyrics_files(closed, std::nullopt, out.string(), kNoLibrary);
    ASSERT_FALSE(not_ready.has_value());
    EXPECT_EQ(display_app_error(not_ready.error()), kDbNotReadyText);
    auto not_ready_song = export_openlyrics_files(closed, std::vector<std::int64_t>{5}, out.string(), kNoLibrary);
    ASSERT_TRUE(not_ready_song.has_value());
    EXPECT_EQ(not_ready_song->failed, (std::vector<std::string>{std::string("#5: ") + kDbNotReadyText}));
}

}  // namespace
}  // namespace orlenta::song_export
