/*
 * Runs the media queries and edits against an in-memory database at schema version 7, filled with
 * five media rows, three folders and four tags. The fixture is built anew for each test, so edits
 * in one never reach another. Calls return either a value or an error whose text is meant for
 * display, and the tests compare that text literally. The rows are chosen in near-identical pairs,
 * so a filter that matches too much or an unstable order changes the expected ids.
 */
#include <gtest/gtest.h>

#include "db/media_repo.hpp"
#include "db/schema_fixture.hpp"

namespace orlenta::media_repo {
namespace {

using db::testing::exec_ok;
using db::testing::memory_at;
using db::testing::rows;
using media::MediaQuery;

// Holds the connection and seed rows that the tests share. The ids and timestamps matter: the
// expected lists below depend on them.
class MediaRepo : public ::testing::Test {
protected:
    // Rows 1 and 2 share a created_at, as do 4 and 5, which exposes the tie-break by id. 'Precio
    // 50%' against 'Precio 500' and 'a_b' against 'axb' would match each other's search if % and _
    // acted as wildcards. 'Coro' and 'coro' differ only in case, and the folder 'Vacía' holds
    // nothing.
    void SetUp() override {
        exec_ok(conn, R"sql(
INSERT INTO media_folders (id, name) VALUES (1, 'Navidad 2024'), (2, 'Fondos'), (3, 'Vacía');
INSERT INTO media (id, kind, name, path, thumb_path, width, height, size_bytes, folder_id, created_at) VALUES
  (1, 'image', 'Fondo azul', '/m/1.png', '/m/thumbs/1.jpg', 1920, 1080, 10, NULL, 100),
  (2, 'image', 'Precio 50%', '/m/2.png', NULL, NULL, NULL, 20, 2, 100),
  (3, 'video', 'Precio 500', '/m/3.mp4', NULL, NULL, NULL, 30, NULL, 200),
  (4, 'image', 'a_b', '/m/4.png', NULL, NULL, NULL, 40, 1, 50),
  (5, 'image', 'axb c:\dir', '/m/5.png', NULL, NULL, NULL, 50, NULL, 50);
INSERT INTO media_tags (media_id, tag) VALUES (1, 'Navidad'), (1, 'azul'), (2, 'Coro'), (3, 'coro');
)sql");
    }

    // Reduces a listing to its ids in result order. A failed query records a test failure and
    // gives an empty list.
    std::vector<std::int64_t> ids(const MediaQuery& query) {
        auto found = query_media(conn, query);
        EXPECT_TRUE(found) << (found ? "" : found.error().text());
        std::vector<std::int64_t> out;
        if (found)
            for (const auto& r : *found) out.push_back(r.id);
        return out;
    }

    db::Connection conn = memory_at(7);
};

TEST_F(MediaRepo, ListingFilters) {
    // Filters combine with AND, and blank text or an unknown kind counts as no filter. For
    // "navidad", row 1 matches by its tag and row 4 by its folder 'Navidad 2024'. Text and tags
    // ignore ASCII case, but kind has to match exactly, so "IMAGE" lists everything.
    struct Case {
        const char* label;
        MediaQuery query;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"no filter, newest first, same second by id", {}, {3, 2, 1, 5, 4}},
        {"blank text", {.text = "   "}, {3, 2, 1, 5, 4}},
        {"percent stands for itself", {.text = "50%"}, {2}},
        {"underscore stands for itself", {.text = "_"}, {4}},
        {"backslash", {.text = "c:\\"}, {5}},
        {"tag or folder name, any ASCII case", {.text = "navidad"}, {1, 4}},
        {"unfiled wins over folder", {.folder_id = 2, .unfiled = true}, {3, 1, 5}},
        {"folder", {.folder_id = 2}, {2}},
        {"tag trimmed, any case", {.tag = "  coro "}, {3, 2}},
        {"kind", {.kind = "video"}, {3}},
        {"kind in capitals restricts nothing", {.kind = "IMAGE"}, {3, 2, 1, 5, 4}},
        {"kind with a blank restricts nothing", {.kind = " image"}, {3, 2, 1, 5, 4}},
        {"everything at once", {.text = "precio", .unfiled = true, .tag = "coro", .kind = "video"}, {3}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(c.query), c.ids) << c.label;
}

TEST_F(MediaRepo, QueryTextIsBoundNeverSpliced) {
    // All four filters are set, so the parameters are numbered in the order text, folder, tag,
    // kind. The text search uses ?1 alone, although it looks at several columns, which is why the
    // count is 4.
    auto built = build_media_query({.text = "'; DROP TABLE media; --", .folder_id = 3, .tag = "x", .kind = "image"});
    EXPECT_EQ(built.sql.find("DROP"), std::string::npos);
    ASSERT_EQ(built.params.size(), 4u);
    EXPECT_NE(built.sql.find("f.name LIKE ?1 ESCAPE '\\'))"), std::string::npos);
    EXPECT_NE(built.sql.find("m.folder_id = ?2 AND"), std::string::npos);
    EXPECT_NE(built.sql.find("m.kind = ?4 ORDER BY m.created_at DESC, m.id DESC"), std::string::npos);
    // Run for real, the same text is just a search that matches no row.
    EXPECT_EQ(ids({.text = "'; DROP TABLE media; --"}), std::vector<std::int64_t>{});
}

TEST_F(MediaRepo, RecordsCarryTagsAndNulls) {
    auto one = get_media(conn, 1);
    ASSERT_TRUE(one);
    // Tags sort without regard to ASCII case: by bytes, "Navidad" would come before "azul".
    EXPECT_EQ(one->tags, (std::vector<std::string>{"azul", "Navidad"}));
    EXPECT_EQ(one->thumb_path, "/m/thumbs/1.jpg");
    EXPECT_EQ(one->width, 1920u);
    auto five = get_media(conn, 5);
    ASSERT_TRUE(five);
    EXPECT_TRUE(five->tags.empty());
    // A NULL column arrives as an empty optional, not as an empty string or 0.
    EXPECT_EQ(five->thumb_path, std::nullopt);
    EXPECT_EQ(five->width, std::nullopt);
    auto missing = get_media(conn, 99);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "El medio no existe");

    // 4294967296 is 2^32, one more than a 32-bit unsigned width can hold. It must be reported as
    // an error, since cutting it to 32 bits would give 0.
    exec_ok(conn, "UPDATE media SET width = 4294967296 WHERE id = 5");
    auto wide = get_media(conn, 5);
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().kind, db::RepoError::Kind::Sqlite);
    EXPECT_FALSE(query_media(conn, {}));  // one bad row fails the whole listing
}

TEST_F(MediaRepo, TagCountsAndFolders) {
    auto tags = list_media_tags(conn);
    ASSERT_TRUE(tags);
    std::vector<std::string> seen;
    for (const auto& t : *tags) seen.push_back(t.tag + ":" + std::to_string(t.media));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "azul:1");
    // 'Coro' and 'coro' are counted as one tag with two media. Which spelling represents the group
    // is left open, so both are accepted.
    EXPECT_TRUE(seen[1] == "Coro:2" || seen[1] == "coro:2") << seen[1];
    EXPECT_EQ(seen[2], "Navidad:1");

    auto folders = list_media_folders(conn);
    ASSERT_TRUE(folders);
    std::vector<std::string> listed;
    for (const auto& f : *folders) listed.push_back(f.name + ":" + std::to_string(f.count));
    // Folders come sorted by name, and an empty one is still listed with count 0.
    EXPECT_EQ(listed, (std::vector<std::string>{"Fondos:1", "Navidad 2024:1", "Vacía:0"}));

    auto empty = memory_at(7);
    EXPECT_TRUE(query_media(empty, {})->empty());
    EXPECT_TRUE(list_media_tags(empty)->empty());
    EXPECT_TRUE(list_media_folders(empty)->empty());
}

TEST_F(MediaRepo, UpdateReplacesNameFolderAndTags) {
    // Six tags go in and four come out: the blank one is dropped, and " Navidad" is trimmed and
    // absorbs "navidad". Case folding covers ASCII only, so "única" and "ÚNICA" remain two tags.
    auto updated = update_media(conn, 1, {"  Fondo ", 2, {" Navidad", "navidad", "", "Cálido", "única", "ÚNICA"}});
    ASSERT_TRUE(updated) << updated.error().text();
    EXPECT_EQ(updated->name, "Fondo");
    EXPECT_EQ(updated->folder_id, 2);
    EXPECT_EQ(updated->tags, (std::vector<std::string>{"Cálido", "Navidad", "ÚNICA", "única"}));

    // The name is checked before the row is looked up, so id 99 with a blank name reports the
    // name. Folder 77 does not exist and is caught by the foreign key, which needs enforcement
    // switched on for this connection.
    struct Failure {
        std::int64_t id;
        media::MediaUpdate change;
        const char* text;
    } failures[] = {
        {1, {" ", std::nullopt, {}}, "El nombre no puede estar vacío"},
        {99, {" ", std::nullopt, {}}, "El nombre no puede estar vacío"},
        {99, {"Otro", std::nullopt, {}}, "El medio no existe"},
        {1, {"Otro", 77, {"x"}}, "error de base de datos: FOREIGN KEY constraint failed"},
    };
    for (const auto& f : failures) {
        auto r = update_media(conn, f.id, f.change);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), f.text);
    }
    // The failed updates changed nothing.
    EXPECT_EQ(get_media(conn, 1)->name, "Fondo");
    // The last failure carried a new name and the tag "x", so the old name and all four tags prove
    // that the update is all or nothing.
    EXPECT_EQ(get_media(conn, 1)->tags.size(), 4u);

    // An update replaces the whole set: no folder unfiles the medium, and an empty list removes
    // its tags.
    auto unfiled = update_media(conn, 1, {"Fondo", std::nullopt, {}});
    ASSERT_TRUE(unfiled);
    EXPECT_EQ(unfiled->folder_id, std::nullopt);
    EXPECT_TRUE(unfiled->tags.empty());
}

TEST_F(MediaRepo, UsageNamesServicesAndThemesOnce) {
    // The meaning of ref_id depends on the item's kind. Items a, b and c use medium 1 in two
    // services that are both called 'Domingo', so that name must come out once. Item f mentions
    // medium 2 only inside its overrides.
    exec_ok(conn, R"sql(
INSERT INTO services (id, name, data) VALUES (1, 'Domingo', '[]'), (2, 'Domingo', '[]'), (3, 'Alba', '[]');
INSERT INTO service_items (service_id, uid, position, kind, ref_id, payload, overrides) VALUES
  (1, 'a', 0, 'image', 1, '{}', '{}'), (1, 'b', 1, 'image', 1, '{}', '{}'), (2, 'c', 0, 'video', 1, '{}', '{}'),
  (3, 'd', 0, 'announcement', 1, '{}', '{}'), (3, 'e', 1, 'song', 1, '{}', '{}'),
  (3, 'f', 2, 'text', NULL, '{}', '{"background":{"kind":"media","mediaId":2}}');
INSERT INTO themes (uuid, name, data) VALUES ('t1', 'Azul', '{"background":{"kind":"image","mediaId":1}}'),
  ('t2', 'Rojo', '{"background":{"kind":"color","color":"#f00"}}');
)sql");
    auto used = find_media_usage(conn, 1);
    ASSERT_TRUE(used);
    EXPECT_EQ(used->services, (std::vector<std::string>{"Alba", "Domingo"}));
    EXPECT_EQ(used->themes, (std::vector<std::string>{"Azul"}));
    auto unused = find_media_usage(conn, 2);  // a background override is not a use
    ASSERT_TRUE(unused);
    EXPECT_TRUE(unused->services.empty() && unused->themes.empty());
}

TEST_F(MediaRepo, FoldersCreateRenameDelete) {
    auto created = create_media_folder(conn, "  Coros ");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "Coros");
    EXPECT_EQ(created->count, 0);
    // Names clash without regard to ASCII case, and the message quotes the trimmed name as typed,
    // not the stored one.
    struct Failure {
        const char* name;
        const char* text;
    } failures[] = {{"fondos", "Ya existe una carpeta llamada «fondos»"}, {"   ", "La carpeta necesita un nombre"}};
    for (const auto& f : failures) {
        auto r = create_media_folder(conn, f.name);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), f.text);
    }
    // Changing only the case of a folder's own name is not a clash with itself.
    EXPECT_TRUE(rename_media_folder(conn, 2, "FONDOS"));
    auto clash = rename_media_folder(conn, 2, " coros ");
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().text(), "Ya existe una carpeta llamada «coros»");
    EXPECT_TRUE(rename_media_folder(conn, 99, "Nadie"));  // no row, no error

    EXPECT_TRUE(delete_media_folder(conn, 1));
    // Deleting a folder that is already gone succeeds as well.
    EXPECT_TRUE(delete_media_folder(conn, 1));
    // Medium 4 was in the deleted folder. It survives without a folder and sorts last by its age.
    EXPECT_EQ(ids({.unfiled = true}), (std::vector<std::int64_t>{3, 1, 5, 4}));
    EXPECT_EQ(get_media(conn, 4)->folder_id, std::nullopt);
}

TEST_F(MediaRepo, DeleteTakesTagsAlong) {
    // The call returns the deleted record. With the row gone, this is where a caller still finds
    // the path.
    auto gone = delete_media_row(conn, 1);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->path, "/m/1.png");
    EXPECT_EQ(rows(conn, "SELECT count(*) FROM media_tags WHERE media_id = 1"), std::vector<std::string>{"0"});
    auto again = delete_media_row(conn, 1);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text(), "El medio no existe");
}

}  // namespace
}  // namespace orlenta::media_repo
