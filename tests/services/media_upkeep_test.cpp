/*
 * Checks the media upkeep pass against an in-memory database and a temporary store on disk. A test
 * writes files, inserts rows that name them well or badly, runs the pass, and then compares both
 * sides: the rows flattened to text, and the files that are left. The cases cover repointing paths
 * after a library moved, filling in hashes and measurements, deleting files no row names, and
 * surviving a database without the table.
 */
#include <gtest/gtest.h>

#include "db/schema_fixture.hpp"
#include "services/media_fixtures.hpp"
#include "services/media_upkeep.hpp"
#include "support/fake_app.hpp"

namespace orlenta::media_files {
namespace {

using db::testing::exec_ok;
using db::testing::rows;
using namespace media_testing;

class MediaUpkeep : public ::testing::Test {
protected:
    // Creating the inner folder creates the store around it as well.
    void SetUp() override { fs::create_directories(media() / "thumbs"); }
    fs::path media() { return dir.path() / "media"; }
    std::string in_media(const std::string& name) { return (media() / name).string(); }
    std::string in_thumbs(const std::string& name) { return (media() / "thumbs" / name).string(); }

    // The thumbnail and hash arguments are pasted in as SQL, not bound, so callers add their own
    // quotes and a bare NULL becomes a real NULL. The default hash marks the row as already
    // processed; pass NULL to have the pass look at the file.
    void add(int id, const std::string& kind, const std::string& path, const std::string& thumb_sql = "NULL",
             const std::string& hash_sql = "'h'") {
        auto stmt = conn.prepare("INSERT INTO media (id, kind, name, path, thumb_path, content_hash) VALUES (?1, ?2, 'n', ?3, " +
                                 thumb_sql + ", " + hash_sql + ")");
        ASSERT_TRUE(stmt);
        ASSERT_TRUE(stmt->bind(1, id).bind(2, kind).bind(3, path).run());
    }
    // Flattens one row to text with a bar between columns, in the order path, thumbnail, hash,
    // size, width, height. NULL columns show as the word NULL, and a row that does not exist gives
    // an empty string.
    std::string row(int id) {
        auto found = rows(conn, "SELECT path, coalesce(thumb_path, 'NULL'), coalesce(content_hash, 'NULL'), size_bytes,"
                                " coalesce(width, 'NULL'), coalesce(height, 'NULL') FROM media WHERE id = " +
                                    std::to_string(id));
        return found.empty() ? "" : found[0];
    }
    // Every file made by the test counts as older than the start unless a test says otherwise.
    void upkeep(std::optional<std::chrono::system_clock::time_point> orphans_before = std::chrono::system_clock::now() +
                                                                                       std::chrono::hours(1)) {
        // The connection is moved into the pass and taken back from its result, so later checks
        // use whatever connection it returned.
        conn = run_media_upkeep(std::move(conn), media(), orphans_before);
    }

    testing::TempDir dir;
    db::Connection conn = db::testing::memory_at(7);
};

// A path that no longer leads into the store is matched by its last piece, with either kind of
// slash as separator. "/home/otro/.local/share/x/media/a.png" becomes a.png in the present store.
// When no such file is there, the row has to keep its old text unchanged.
TEST_F(MediaUpkeep, MovedLibraryIsRepointedByFileName) {
    write_bytes(media() / "a.png", "x");
    write_bytes(media() / "thumbs" / "a.jpg", "t");
    write_bytes(media() / "b.mp4", "v");
    write_bytes(media() / "c.png", "c");
    for (const char* name : {"d.png", "e.png"}) write_bytes(media() / name, name);
    struct Case {
        int id;
        std::string path;
        std::string thumb;
        // Holds only the path and thumbnail columns; the check below appends the rest, which is
        // the same for each case.
        std::string after;
    } cases[] = {
        {1, "/home/otro/.local/share/x/media/a.png", "'/home/otro/media/thumbs/a.jpg'",
         in_media("a.png") + "|" + in_thumbs("a.jpg")},
        {2, "C:\\Users\\Ana\\AppData\\Roaming\\com.tamrisk.orlenta\\media\\b.mp4", "NULL", in_media("b.mp4") + "|NULL"},
        {3, "\\\\servidor\\medios\\c.png", "NULL", in_media("c.png") + "|NULL"},
        {4, "/lejos/perdido.png", "NULL", "/lejos/perdido.png|NULL"},             // missing everywhere
        {5, "/lejos/media/", "NULL", "/lejos/media/|NULL"},                       // empty last piece
        {6, "/lejos/..", "NULL", "/lejos/..|NULL"},                               // never the folder itself
        {7, "/lejos/.", "NULL", "/lejos/.|NULL"},
        {8, in_media("c.png") + "0", "'/viejo/thumbs/zz.jpg'", in_media("c.png") + "0|/viejo/thumbs/zz.jpg"},
        {9, "media/d.png", "NULL", in_media("d.png") + "|NULL"},                  // relative: never resolved from here
        {10, "/dev/../dev/e.png", "NULL", in_media("e.png") + "|NULL"},
        {12, "/otra/maquina/a.png", "NULL", "/otra/maquina/a.png|NULL"},        // a.png is taken by row 1
    };
    for (const auto& c : cases) add(c.id, "image", c.path, c.thumb);
    // This row already uses the thumbnail that row 1 will be repointed to. Two rows may share a
    // thumbnail, unlike the main file, where row 12 is refused a.png because row 1 has it. Its own
    // path has no file behind it, so it must stay as it is.
    add(11, "image", in_media("a.png") + "-copia", "'" + in_thumbs("a.jpg") + "'");
    upkeep();
    // Size 0 and NULL dimensions show that repointing alone measures nothing: these rows carry a
    // hash, so their files are not examined again.
    for (const auto& c : cases) EXPECT_EQ(row(c.id), c.after + "|h|0|NULL|NULL") << c.id;
    EXPECT_EQ(row(11), in_media("a.png") + "-copia|" + in_thumbs("a.jpg") + "|h|0|NULL|NULL");
}

TEST_F(MediaUpkeep, OnlyRegularFilesInsideTheStoreCount) {
    // Both entries have exactly the file name a row asks for, so only their type, a folder and a
    // link, can rule them out.
    fs::create_directories(media() / "carpeta.png");
    fs::create_symlink("/dev/zero", media() / "enlace.png");
    add(1, "image", "/otro/carpeta.png");
    add(2, "image", "/otro/enlace.png");
    // Rows without a hash whose stored path lies outside the store are never opened: a device
    // or a pipe here would hang the start.
    add(3, "video", "/dev/zero", "NULL", "NULL");
    // This path does lie inside the store, so its location would let it through. It is the link to
    // an endless device that must keep it from being read, and the hash stays NULL.
    add(4, "image", in_media("enlace.png"), "NULL", "NULL");
    upkeep();
    EXPECT_EQ(row(1), "/otro/carpeta.png|NULL|h|0|NULL|NULL");
    EXPECT_EQ(row(2), "/otro/enlace.png|NULL|h|0|NULL|NULL");
    EXPECT_EQ(row(3), "/dev/zero|NULL|NULL|0|NULL|NULL");
    EXPECT_EQ(row(4), in_media("enlace.png") + "|NULL|NULL|0|NULL|NULL");
}

TEST_F(MediaUpkeep, RowsWithoutHashGetOne) {
    // Twice as wide as high, so the expected 360 by 180 thumbnail shows that the proportions are
    // kept.
    write_pixbuf(media() / "foto.png", "png", 720, 360);
    // The header announces 100,020,000 pixels that are not in the file. The row must still get its
    // hash, size and dimensions, while the old thumbnail path stays.
    write_png_header(media() / "enorme.png", 20000, 5001);
    // Plain text under an image name: it can be hashed and sized, but its dimensions stay NULL.
    write_bytes(media() / "roto.png", "no es imagen");
    write_bytes(media() / "clip.mp4", "");
    add(1, "image", in_media("foto.png"), "'/viejo.jpg'", "NULL");
    add(2, "image", in_media("enorme.png"), "'/viejo.jpg'", "NULL");
    add(3, "image", in_media("roto.png"), "NULL", "NULL");
    add(4, "video", in_media("clip.mp4"), "'/v.jpg'", "NULL");
    // There is no file to read, so the hash stays NULL and the row is left as it was.
    add(5, "image", in_media("falta.png"), "NULL", "NULL");
    add(6, "image", in_media("foto.png") + "x", "NULL", "'ya'");
    upkeep();

    // The thumbnail's file name is not known beforehand, so only the text before and after it is
    // compared.
    auto first = row(1);
    EXPECT_TRUE(first.starts_with(in_media("foto.png") + "|" + (media() / "thumbs").string() + "/")) << first;
    EXPECT_TRUE(first.ends_with("|720|360")) << first;
    auto thumb = rows(conn, "SELECT thumb_path FROM media WHERE id = 1")[0];
    EXPECT_EQ(image_size(thumb), (Size{360, 180}));
    // 36 characters is the length of a hyphenated UUID: 32 hex digits and 4 hyphens.
    EXPECT_EQ(fs::path(thumb).stem().string().size(), 36u);

    auto size = [&](const char* name) { return std::to_string(fs::file_size(media() / name)); };
    // The hash is read from the row itself, so this checks the columns around it and not the hash
    // value.
    EXPECT_TRUE(row(2).ends_with("|/viejo.jpg|" + rows(conn, "SELECT content_hash FROM media WHERE id = 2")[0] + "|" +
                                 size("enorme.png") + "|20000|5001"))
        << row(2);
    EXPECT_TRUE(row(3).ends_with("|" + size("roto.png") + "|NULL|NULL")) << row(3);
    EXPECT_NE(row(3).find("|NULL|"), std::string::npos);
    // An empty file is still hashed, and its old thumbnail path is kept because the row is a
    // video.
    EXPECT_EQ(row(4), in_media("clip.mp4") + "|/v.jpg|cbf29ce484222325|0|NULL|NULL");
    EXPECT_EQ(row(5), in_media("falta.png") + "|NULL|NULL|0|NULL|NULL");
    EXPECT_EQ(row(6), in_media("foto.png") + "x|NULL|ya|0|NULL|NULL");
    EXPECT_EQ(files_in(media() / "thumbs"), 1u);  // the broken image left no partial thumbnail

    // Nothing is hashed twice.
    auto before = rows(conn, "SELECT * FROM media ORDER BY id");
    upkeep();
    EXPECT_EQ(rows(conn, "SELECT * FROM media ORDER BY id"), before);
}

TEST_F(MediaUpkeep, FilesThatNoRowNamesAreRemovedOnlyWhenTheProgramNamedThem) {
    // Lowercase ids in the 8-4-4-4-12 form. The cases below vary one thing at a time, such as
    // letter case, extension or folder, to show how exact a name must be before its file may be
    // deleted.
    const std::string a = "0b8f4c9e-2d1a-4f3b-9c7e-5a6d8e1f2b3c", b = "1c9a5d0f-3e2b-4a4c-8d8f-6b7e9f2a3c4d",
                      c = "2dab6e1a-4f3c-4b5d-ae9a-7c8fa03b4d5e";
    struct Case {
        fs::path file;
        bool stays;
    } cases[] = {
        {media() / (a + ".png"), false},                // a copy an import never stored
        {media() / (b + ".mp4"), false},
        {media() / "thumbs" / (a + ".jpg"), false},     // and its thumbnail
        {media() / "thumbs" / (b + ".jpg.part"), false},  // a thumbnail cut short
        {media() / (c + ".jpg"), true},                 // named by a row
        {media() / "thumbs" / (c + ".jpg"), true},
        {media() / (c + ".webp"), true},                // named by a row that points elsewhere
        {media() / "foto.png", true},                   // not a name this program gives
        {media() / (a + ".txt"), true},
        {media() / (a + ".PNG"), true},
        {media() / "0B8F4C9E-2D1A-4F3B-9C7E-5A6D8E1F2B3C.png", true},
        {media() / (a + ".png.part"), true},
        {media() / "thumbs" / (a + ".png"), true},
        {dir.path() / (a + ".png"), true},              // outside the store
    };
    for (const auto& c : cases) write_bytes(c.file, "x");
    // A folder and a link, both with names that no row uses and that would be deleted if they were
    // regular files. Only their type protects them.
    fs::create_directories(media() / (b + ".png"));
    fs::create_symlink(media() / "foto.png", media() / (c + ".gif"));
    add(1, "image", in_media(c + ".jpg"), "'" + in_thumbs(c + ".jpg") + "'");
    add(2, "image", "C:\\Medios\\" + c + ".webp");

    // The two runs that must delete nothing come first, because the last one removes the files
    // they check.
    upkeep(std::chrono::system_clock::now() - std::chrono::hours(1));  // everything is newer than the start
    for (const auto& c : cases) EXPECT_TRUE(fs::exists(c.file)) << c.file;
    upkeep(std::nullopt);  // a library set aside may still name them
    for (const auto& c : cases) EXPECT_TRUE(fs::exists(c.file)) << c.file;

    upkeep();
    for (const auto& c : cases) EXPECT_EQ(fs::exists(c.file), c.stays) << c.file;
    EXPECT_TRUE(fs::is_directory(media() / (b + ".png")));
    EXPECT_TRUE(fs::is_symlink(media() / (c + ".gif")));
}

TEST_F(MediaUpkeep, BrokenTableIsAbsorbed) {
    // The name has the form the pass may delete, and the default cutoff covers its age, so only
    // the missing table can save it.
    const auto orphan = media() / "0b8f4c9e-2d1a-4f3b-9c7e-5a6d8e1f2b3c.png";
    write_bytes(orphan, "x");
    exec_ok(conn, "DROP TABLE media_tags; DROP TABLE media;");
    upkeep();
    // The failed queries must not cost the caller its connection: the pass still hands back an
    // open one.
    EXPECT_TRUE(conn);
    EXPECT_TRUE(fs::exists(orphan));  // without the rows nothing is known to be unnamed
}

}  // namespace
}  // namespace orlenta::media_files
