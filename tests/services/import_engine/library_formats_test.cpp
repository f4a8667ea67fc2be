/*
 * Tests how a chosen file or folder is matched to a song library reader, plus a few lookup helpers
 * for formats, child files and table columns. The fixture builds its inputs in a temporary
 * directory, and detect() folds both outcomes, a recognised source or an error, into one string
 * that a table can compare. One test goes on to read(), because the order of a folder's files
 * shows only in the items.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "db/sqlite.hpp"
#include "services/import_engine/library_formats.hpp"
#include "support/fake_app.hpp"

namespace orlenta::import_engine {
namespace {

class LibraryFormats : public ::testing::Test {
protected:
    // Parent folders are made first because an ofstream does not create them, so the relative path
    // may name a subfolder.
    std::filesystem::path touch(const std::filesystem::path& relative, const std::string& bytes = "x") {
        auto path = dir.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The source's JSON name, or the command error text.
    std::string detect(const std::filesystem::path& path) {
        auto reader = open_library(path);
        if (!reader) return display_app_error(AppError::import(reader.error()));
        return std::string(song_source_json_text((*reader)->source()));
    }
    testing::TempDir dir;
};

TEST_F(LibraryFormats, ChosenFilesByExtension) {
    auto db_path = touch("not.db", "no soy una base de datos, solo texto largo para que no parezca vacía");
    auto empty_db = dir.path() / "other.sqlite";
    {
        // The inner scope ends this connection before detect() opens the same file.
        auto conn = db::Connection::open(empty_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        ASSERT_TRUE(conn.exec("CREATE TABLE songs (id INTEGER, lyrics TEXT)"));
    }
    // Extensions match whatever their case. A name such as ".xml" counts as all stem and no
    // extension in std::filesystem, so it is not recognised.
    struct Case {
        std::filesystem::path path;
        std::string result;
    } cases[] = {
        {dir.path() / "Canción.XML", "open_lyrics"},  // missing files are found out when read
        {dir.path() / "a.rtf", "easy_worship"},
        {dir.path() / "a.Txt", "easy_worship"},
        {dir.path() / "OLD.MB", "formato no reconocido: EasyWorship 2009 (Paradox .MB): actualice a EW6+ o exporte a RTF"},
        {dir.path() / "README", "formato no reconocido: " + (dir.path() / "README").string()},
        {dir.path() / ".xml", "formato no reconocido: " + (dir.path() / ".xml").string()},
        {dir.path() / "a.doc", "formato no reconocido: " + (dir.path() / "a.doc").string()},
        {db_path, "error de SQLite: file is not a database"},
        {empty_db, "formato no reconocido: base SQLite sin tablas de OpenLP ni EasyWorship"},
        {dir.path() / "missing.db", "error de SQLite: unable to open database file"},
    };
    for (const auto& c : cases) EXPECT_EQ(detect(c.path), c.result) << c.path;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.db"));  // never created
}

TEST_F(LibraryFormats, ChosenFolders) {
    touch("mixed/b.xml");
    touch("mixed/notes.txt");
    touch("texts/a.RTF");
    touch("texts/b.txt");
    touch("texts/sub/c.xml");  // subfolders are not searched
    // A directory named like a song file must not count as one.
    std::filesystem::create_directories(dir.path() / "nothing/folder.xml");
    touch("nothing/image.png");
    EXPECT_EQ(detect(dir.path() / "mixed"), "open_lyrics");
    EXPECT_EQ(detect(dir.path() / "texts"), "easy_worship");
    EXPECT_EQ(detect(dir.path() / "nothing"), "formato no reconocido: " + (dir.path() / "nothing").string());
}

TEST_F(LibraryFormats, FolderFilesAreReadInByteOrder) {
    // In UTF-8 "B" is 42 hex, "a" 61, "b" 62 and "Á" starts with C3, which gives the order
    // expected below. A song without verses fails, and the failure carries the file stem as its
    // title.
    for (auto name : {"b.xml", "a.xml", "B.xml", "Á.xml"}) touch(std::string("songs/") + name, "<song/>");
    auto items = open_library(dir.path() / "songs").value()->read().value();
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(std::get<ImportFailure>(item).title);
    EXPECT_EQ(titles, (std::vector<std::string>{"B", "a", "b", "Á"}));
}

TEST_F(LibraryFormats, TableHelpers) {
    EXPECT_NE(find_library_format("openlyrics"), nullptr);
    EXPECT_EQ(find_library_format("text")->source, SongSource::EasyWorship);
    EXPECT_EQ(find_library_format("nope"), nullptr);
    touch("ew/SONGS.DB");
    EXPECT_EQ(find_child_case_insensitive(dir.path() / "ew", "songs.db"), dir.path() / "ew/SONGS.DB");
    EXPECT_EQ(find_child_case_insensitive(dir.path() / "ew", "songwords.db"), std::nullopt);
    auto conn = db::Connection::open_memory().value();
    // The quote is doubled in the SQL only; table_columns() takes the raw name and returns the
    // columns in lower case.
    ASSERT_TRUE(conn.exec(R"(CREATE TABLE "we""ird" (Id INTEGER, Lyrics TEXT))"));
    auto columns = table_columns(conn, "we\"ird").value();
    EXPECT_EQ(columns, (std::vector<std::string>{"id", "lyrics"}));
    EXPECT_TRUE(table_columns(conn, "absent").value().empty());
    EXPECT_EQ(column_or_null(columns, "lyrics"), "lyrics");
    // A missing column becomes the SQL word NULL, which can stand in a SELECT list.
    EXPECT_EQ(column_or_null(columns, "ccli"), "NULL");
}

}  // namespace
}  // namespace orlenta::import_engine
