/*
 * Imports song libraries and a Bible through the command table into a fresh database and compares
 * the reports as exact JSON text. The sources are loose text and RTF files, sample databases, and
 * databases the tests build themselves. Several tests run a second import or read the songs back
 * with other commands, to show that duplicates are recognised and that the library still works
 * afterwards. One channel records the progress of all the calls in a test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "commands/registry.hpp"
#include "db/database.hpp"
#include "db/sqlite.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

class ImportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        auto conn = db::open_database(dir.path() / "orlenta.db");
        ASSERT_TRUE(conn.has_value()) << conn.error().detail;
        **app.state().db.lock() = std::move(*conn);
        std::filesystem::create_directories(songs());
    }
    std::filesystem::path songs() { return dir.path() / "canciones"; }
    // Binary mode keeps the bytes as given, and the temporary stream closes the file at the end of
    // the statement, before a command reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(songs() / name, std::ios::binary) << text; }
    // The same arguments serve detect_import, which accepts the onProgress member along with the
    // path.
    static std::string path_args(const std::filesystem::path& path) {
        return R"({"path":)" + Json(path.string()).dump() + R"(,"onProgress":{"__channel":1}})";
    }
    testing::CallOutcome call(const char* command, const std::string& args) {
        return testing::call(table, app, command, args, channel);
    }

    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
    std::shared_ptr<testing::RecordingChannel> channel = std::make_shared<testing::RecordingChannel>();
};

TEST_F(ImportCommands, DetectsThenImportsWithProgressAndAReport) {
    write("Cristo vive.txt", "Coro\nCristo vive\n\nVerso\nResucitó");
    // An RTF document without any text. It is counted in the total and listed as a failure under
    // its file name, and the other song is still imported: 2 = 1 imported + 1 failed.
    write("Vacía.rtf", R"({\rtf1 })");
    auto detected = call("detect_import", path_args(songs()));
    ASSERT_TRUE(detected.ok) << detected.text;
    EXPECT_EQ(detected.text, R"({"source":"easy_worship"})");

    auto imported = call("import_library", path_args(songs()));
    ASSERT_TRUE(imported.ok) << imported.text;
    EXPECT_EQ(imported.text, R"({"source":"easy_worship","total":2,"imported":1,"duplicates":0,)"
                             R"("failures":[{"title":"Vacía","reason":"la canción no contiene letra"}]})");
    // Two songs give a single closing message.
    EXPECT_EQ(channel->messages(), (std::vector<std::string>{R"({"done":2,"total":2})"}));
    // The query has no accent, but the lyrics say "Resucitó": the search ignores accents and case.
    auto found = call("search_songs", R"({"query":"resucito"})");
    ASSERT_TRUE(found.ok) << found.text;
    EXPECT_NE(found.text.find("Cristo vive"), std::string::npos) << found.text;

    // The folder is unchanged, so the song imported before now counts as a duplicate.
    auto again = call("import_library", path_args(songs()));
    ASSERT_TRUE(again.ok) << again.text;
    EXPECT_NE(again.text.find(R"("imported":0,"duplicates":1)"), std::string::npos) << again.text;
}

TEST_F(ImportCommands, FailuresAreTheImportErrorTexts) {
    // The folder exists but is empty, so there is nothing to recognise the format by.
    auto unknown = call("detect_import", path_args(songs()));
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.text, "formato no reconocido: " + songs().string());
    // No such file is written, so this refusal rests on the name alone.
    auto old = call("import_library", path_args(songs() / "x.mb"));
    EXPECT_FALSE(old.ok);
    EXPECT_EQ(old.text, "formato no reconocido: EasyWorship 2009 (Paradox .MB): actualice a EW6+ o exporte a RTF");
    // Neither refusal got as far as reporting progress.
    EXPECT_TRUE(channel->messages().empty());
    auto no_path = call("import_library", R"({"onProgress":{"__channel":1}})");
    EXPECT_FALSE(no_path.ok);
}

// The shared EasyWorship 6 and OpenLP libraries: every song of a second run is a duplicate, since
// each source id is the row's own id; reader failures come again.
TEST_F(ImportCommands, DatabaseLibrariesImportedTwice) {
    auto base = std::filesystem::path(ORLENTA_TESTDATA_DIR) / "peer-samples/songs";
    // The samples may be absent from a checkout; the test is then skipped and does not fail.
    if (!std::filesystem::exists(base)) GTEST_SKIP() << "sample files absent";
    struct Case {
        std::filesystem::path path;
        std::string first, second;
    } cases[] = {
        {base / "easyworship/ew6/Databases/Data/Songs.db",
         R"({"source":"easy_worship","total":4,"imported":3,"duplicates":0,"failures":[{"title":"A Heart Like Thine","reason":"sin letra en SongWords.db"}]})",
         R"({"source":"easy_worship","total":4,"imported":0,"duplicates":3,"failures":[{"title":"A Heart Like Thine","reason":"sin letra en SongWords.db"}]})"},
        {base / "openlp/songs-2.4.6.sqlite", R"({"source":"open_lp","total":1,"imported":1,"duplicates":0,"failures":[]})",
         R"({"source":"open_lp","total":1,"imported":0,"duplicates":1,"failures":[]})"},
    };
    for (const auto& c : cases) {
        // Both cases fill the same database, so the OpenLP song counting as imported also shows
        // that it is not taken for one of the EasyWorship songs already there.
        auto first = call("import_library", path_args(c.path));
        EXPECT_EQ(first.text, c.first);
        auto second = call("import_library", path_args(c.path));
        EXPECT_EQ(second.text, c.second);
    }
}

// Another program's databases written in Latin-1: a Bible and a song library. Their texts come in
// as Windows-1252, nothing fails inside the library lock, and the library stays writable; the
// song's OpenLyrics export is read back by our own import.
TEST_F(ImportCommands, Latin1DatabasesImportAndTheLibraryStaysWritable) {
    // Writes a database the way another program might. The scripts cast blob literals to TEXT
    // because SQLite then stores the bytes unchanged; a lone F3 byte is ó in Latin-1 but not valid
    // UTF-8, and an ordinary literal in this source would be UTF-8.
    auto database = [&](const std::string& name, const std::string& sql) {
        auto path = dir.path() / name;
        auto conn = db::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        EXPECT_TRUE(conn.exec(sql).has_value()) << name;
        return path;
    };
    // "Coraz\xF3n" and "Se\xF1or, tu amor" in Latin-1.
    auto bible = database("biblia.sqlite",
        "CREATE TABLE metadata (key TEXT, value TEXT); INSERT INTO metadata VALUES ('name', 'Latina');"
        "CREATE TABLE book (id INTEGER PRIMARY KEY, book_reference_id INTEGER, name TEXT); INSERT INTO book VALUES (1, 43, 'Juan');"
        "CREATE TABLE verse (book_id INTEGER, chapter INTEGER, verse INTEGER, text TEXT);"
        "INSERT INTO verse VALUES (1, 3, 16, 'Porque de tal manera'), (1, 3, 17, CAST(X'436F72617AF36E' AS TEXT));");
    // Built as a Json value, since import_bible needs the meta member that path_args does not
    // provide.
    Json bible_args = {{"path", bible.string()},
                       {"meta", {{"code", "LAT"}, {"name", "Latina"}, {"language", "es"}, {"copyright", nullptr}}},
                       {"onProgress", {{"__channel", 1}}}};
    auto installed = call("import_bible", bible_args.dump());
    ASSERT_TRUE(installed.ok) << installed.text;
    // Book 43 is the book_reference_id from the script, not the row's id, which is 1. The segment
    // starts and ends at 3:17, the verse that holds the Latin-1 byte.
    auto verses = call("get_bible_verses", R"({"translation":"LAT","book":43,"segments":[{"chapter":3,"verse":17,"endChapter":3,"endVerse":17}]})");
    ASSERT_TRUE(verses.ok) << verses.text;
    EXPECT_NE(verses.text.find("Corazón"), std::string::npos) << verses.text;

    auto songs = database("songs.sqlite",
        "CREATE TABLE authors (id INTEGER PRIMARY KEY, display_name TEXT);"
        "CREATE TABLE authors_songs (author_id INTEGER, song_id INTEGER);"
        "CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT, lyrics TEXT);"
        "INSERT INTO songs VALUES (1, CAST(X'436F72617AF36E' AS TEXT), CAST("
        "X'3C736F6E673E3C6C79726963733E3C766572736520747970653D2276223E5365F16F722C20747520616D6F723C2F76657273653E3C2F6C79726963733E3C2F736F6E673E'"
        " AS TEXT));");
    auto imported = call("import_library", path_args(songs));
    ASSERT_TRUE(imported.ok) << imported.text;
    EXPECT_EQ(imported.text, R"({"source":"open_lp","total":1,"imported":1,"duplicates":0,"failures":[]})");
    // SetUp adds no songs, so the imported one has id 1.
    auto song = call("get_song", R"({"id":1})");
    ASSERT_TRUE(song.ok) << song.text;
    EXPECT_NE(song.text.find(R"("title":"Corazón")"), std::string::npos) << song.text;
    // The title is a column of its own, but the words sit inside an XML text in the lyrics column,
    // so both ways of reading the text are checked.
    EXPECT_NE(song.text.find("Señor, tu amor"), std::string::npos) << song.text;

    // A null id asks for a new song, so this is a fresh write after both imports.
    auto saved = call("save_song", R"({"id":null,"input":{"title":"Nueva","authors":[],"tags":[],"lyrics":"Letra","verseOrder":[]}})");
    EXPECT_TRUE(saved.ok) << saved.text;

    auto out = dir.path() / "exportadas";
    auto exported = call("export_songs_openlyrics", R"({"ids":[1],"dir":)" + Json(out.string()).dump() + R"(,"onProgress":{"__channel":1}})");
    ASSERT_TRUE(exported.ok) << exported.text;
    // The folder is recognised as OpenLyrics by its content, and the song counts as imported
    // although the library already holds the one it was exported from.
    auto again = call("import_library", path_args(out));
    EXPECT_EQ(again.text, R"({"source":"open_lyrics","total":1,"imported":1,"duplicates":0,"failures":[]})");
}

}  // namespace
}  // namespace orlenta
