/*
 * Builds databases as they stood at schema versions 1 to 7, opens them with the current code and
 * checks the data, the version number and the backup copy that results. write_database applies
 * single schema steps and closes the file, open_database then upgrades it, and open_plain looks at
 * files without upgrading them. The failure tests make a step break halfway and expect the old
 * state to be intact. A new schema version means extending add_rows and the version numbers
 * written out below.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "db/database.hpp"
#include "db/migrations.hpp"
#include "db/schema.hpp"
#include "schema_fixture.hpp"
#include "support/fake_app.hpp"

namespace orlenta::db {
namespace {

using testing::exec_ok;
using testing::rows;
using testing::scalar;

// Rows that the schema at `version` can hold, as an older program would have written them.
void add_rows(Connection& conn, int version) {
    exec_ok(conn, R"sql(
INSERT INTO songs (id, uuid, title, source, source_id) VALUES (1, 'song-1', 'Santo', 'openlp', '4'), (2, 'song-2', 'Gloria', 'native', NULL);
INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (1, 'verse', 1, 0, 'Santo, santo'), (1, 'chorus', 1, 1, 'Hosanna');
INSERT INTO bible_translations (id, code, name, language) VALUES (1, 'RVR', 'Reina-Valera', 'es'), (2, 'VACIA', 'Sin versículos', 'es');
INSERT INTO bible_books (translation_id, book, name, abbrev, testament) VALUES (1, 43, 'Juan', 'Jn', 'NT'), (2, 1, 'Génesis', 'Gn', 'OT');
INSERT INTO bible_verses (id, translation_id, book, chapter, verse, text) VALUES (1, 1, 43, 3, 16, 'Porque de tal manera amó Dios al mundo');
INSERT INTO import_log (source, path, imported, skipped, failed) VALUES ('openlp', '/tmp/songs.sqlite', 2, 0, 0);
)sql");
    if (version >= 2)
        exec_ok(conn, R"sql(
INSERT INTO services (id, name, data, created_at) VALUES (1, 'Domingo', '[{"id":"song-1","title":"Santo"}]', 0);
INSERT INTO media (id, kind, name, path) VALUES (1, 'image', 'Cruz', '/media/cruz.png');
)sql");
    if (version >= 3)
        exec_ok(conn, "UPDATE songs SET bpm = 72, musical_key = 'D' WHERE id = 1;"
                      "INSERT INTO song_tags (song_id, tag) VALUES (1, 'Adoración');");
    if (version >= 4) exec_ok(conn, "UPDATE bible_translations SET source_format = 'osis', installed_at = 5");
    if (version >= 5)
        exec_ok(conn, R"sql(
INSERT INTO services (id, name, data, uuid, service_date) VALUES (2, 'Miércoles', '[]', 'svc-2', '2026-12-16');
INSERT INTO service_items (id, service_id, uid, position, kind, ref_id, payload, overrides) VALUES
    (7, 2, 'i-1', 0, 'song', 1, '{"kind":"song","songId":1}', '{}'),
    (9, 2, 'i-2', 1, 'text', NULL, '{"kind":"text","title":"Aviso","slides":[]}', '{"operatorNotes":"x"}');
)sql");
    if (version >= 6)
        exec_ok(conn, R"sql(
INSERT INTO media_folders (id, name) VALUES (1, 'Fondos');
UPDATE media SET folder_id = 1, size_bytes = 1234 WHERE id = 1;
INSERT INTO media_tags (media_id, tag) VALUES (1, 'cruz');
INSERT INTO app_settings (key, value) VALUES ('shortcuts', '{}');
INSERT INTO themes (id, uuid, name, data) VALUES (1, 'mine', 'Mío', '{}');
)sql");
}

// A database file at `version` with rows, written and closed as an older program would leave it;
// `then` runs last.
void write_database(const std::filesystem::path& path, int version, const std::string& then = "") {
    // Opened directly, because open_database would go straight to the newest version.
    auto conn = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(conn.has_value());
    exec_ok(*conn, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;");
    // Stops at the requested version, so the tables have the shape that the rows of add_rows
    // expect.
    for (int step = 1; step <= version; ++step) ASSERT_TRUE(apply_schema_step(*conn, step).has_value());
    add_rows(*conn, version);
    if (!then.empty()) exec_ok(*conn, then);
}

// Gives a read-only look at a file as it is, with no migration and no refusal of its version.
Connection open_plain(const std::filesystem::path& path) {
    auto conn = Connection::open(path, SQLITE_OPEN_READONLY);
    EXPECT_TRUE(conn.has_value()) << path;
    return std::move(*conn);
}

TEST(Migrate, OlderDatabasesReachVersion7AndLeaveTheirCopy) {
    for (int version = 1; version <= 6; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        // Fully qualified because plain testing here means orlenta::db::testing, the namespace of
        // the schema fixture.
        orlenta::testing::TempDir dir;
        auto path = dir.path() / "orlenta.db";
        write_database(path, version);

        auto conn = open_database(path);
        ASSERT_TRUE(conn.has_value()) << conn.error().detail;
        EXPECT_EQ(*read_user_version(*conn), 7u);
        EXPECT_EQ(rows(*conn, "SELECT id, title, source, source_id FROM songs ORDER BY id"),
                  (std::vector<std::string>{"1|Santo|openlp|4", "2|Gloria|native|NULL"}));
        EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM song_blocks"), 2);
        EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM import_log"), 1);
        EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM alert_templates"), 3);
        // Step 4 drops translations without verses and gives the others an install time.
        auto translations = version <= 3 ? std::vector<std::string>{"RVR|now"}
                                         : std::vector<std::string>{"RVR|kept", "VACIA|kept"};
        // The install time depends on the clock, so anything within 60 seconds of now counts as
        // 'now'. A time that is neither 5 nor recent gives NULL, which matches no expected row.
        EXPECT_EQ(rows(*conn, "SELECT code, CASE WHEN installed_at = 5 THEN 'kept' "
                              "WHEN abs(installed_at - unixepoch()) < 60 THEN 'now' END "
                              "FROM bible_translations ORDER BY id"),
                  translations);
        // The book of the dropped translation goes with it, so only Juan is left when step 4 has
        // run.
        EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM bible_books"), version <= 3 ? 1 : 2);
        // add_rows writes one service from version 2 and a second from version 5.
        if (version >= 2) EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM services"), version >= 5 ? 2 : 1);
        if (version >= 3) EXPECT_EQ(rows(*conn, "SELECT tag FROM song_tags"), std::vector<std::string>{"Adoración"});
        if (version >= 5)
            EXPECT_EQ(rows(*conn, "SELECT id, service_id, uid, position, kind, ref_id, payload, overrides "
                                  "FROM service_items ORDER BY id"),
                      (std::vector<std::string>{
                          R"(7|2|i-1|0|song|1|{"kind":"song","songId":1}|{})",
                          R"(9|2|i-2|1|text|NULL|{"kind":"text","title":"Aviso","slides":[]}|{"operatorNotes":"x"})"}));
        // Seeded only when the old version had no themes table.
        auto themes = version == 6 ? std::vector<std::string>{"mine"}
                                   : std::vector<std::string>{"builtin-classic", "builtin-contrast", "builtin-light"};
        EXPECT_EQ(rows(*conn, "SELECT uuid FROM themes ORDER BY id"), themes);

        auto copy_path = dir.path() / ("orlenta.db.pre-v" + std::to_string(version) + ".bak");
        ASSERT_TRUE(std::filesystem::exists(copy_path));
        auto copy = open_plain(copy_path);
        // The copy has the old version and still both translations, so it was taken before the
        // first step changed anything.
        EXPECT_EQ(*read_user_version(copy), static_cast<std::uint32_t>(version));
        EXPECT_EQ(scalar(copy, "SELECT count(*) FROM songs"), 2);
        EXPECT_EQ(scalar(copy, "SELECT count(*) FROM bible_translations"), 2);
        // Counted while conn is open, since closing it would remove -wal and -shm. Reading the
        // copy must add no side files of its own.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4)
            << "the database, its -wal and -shm, and one copy";
    }
}

TEST(Migrate, CopyOfTheSameVersionIsReplacedOthersKept) {
    orlenta::testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    write_database(path, 3);
    auto v3 = dir.path() / "orlenta.db.pre-v3.bak";
    auto v2 = dir.path() / "orlenta.db.pre-v2.bak";
    for (const auto& p : {v3, v2}) {
        // Plain text marked read-only stands in for both copies, so writing into the file in place
        // would fail for an ordinary user. The v3 file has to be replaced as a whole.
        std::ofstream(p) << "left by an earlier attempt";
        std::filesystem::permissions(p, std::filesystem::perms::owner_read);
    }
    ASSERT_TRUE(open_database(path).has_value());
    auto copy = open_plain(v3);
    EXPECT_EQ(*read_user_version(copy), 3u);
    // Only the copy for the version being upgraded, here 3, is replaced. The v2 file keeps its
    // size.
    EXPECT_EQ(std::filesystem::file_size(v2), std::string("left by an earlier attempt").size());
}

TEST(Migrate, CurrentDatabasesAreLeftAloneAndNewerOnesRefused) {
    for (int stored : {7, 9}) {
        orlenta::testing::TempDir dir;
        auto path = dir.path() / "orlenta.db";
        // Emptying alert_templates shows whether opening seeds again: at version 7 the table must
        // stay empty, because the user may have deleted the templates.
        write_database(path, 7, "DELETE FROM alert_templates; PRAGMA user_version = " + std::to_string(stored));
        auto conn = open_database(path);
        if (stored == 7) {
            ASSERT_TRUE(conn.has_value()) << conn.error().detail;
            EXPECT_EQ(*read_user_version(*conn), static_cast<std::uint32_t>(stored));
            EXPECT_EQ(rows(*conn, "SELECT uuid FROM themes"), std::vector<std::string>{"mine"});
            EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM alert_templates"), 0);
        } else {
            // Writing could damage what a newer program keeps there.
            ASSERT_FALSE(conn.has_value());
            EXPECT_EQ(conn.error().detail, "La biblioteca orlenta.db es de una versión más reciente de Orlenta "
                                           "(esquema 9). Actualiza Orlenta para abrirla; no se ha modificado nada.");
            auto after = open_plain(path);
            EXPECT_EQ(*read_user_version(after), 9u);
        }
        // Neither case migrates, so there must be no copy under any version number, the stored 9
        // included.
        for (int v = 1; v <= 9; ++v)
            EXPECT_FALSE(std::filesystem::exists(pre_migration_copy_path(path, static_cast<std::uint32_t>(v))));
    }
}

TEST(Migrate, FailingSchemaStepLeavesOldVersionAndCopy) {
    orlenta::testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    // Step 5 creates service_items, so a table of that name left in a version 4 file makes it
    // fail.
    write_database(path, 4, "CREATE TABLE service_items (x INTEGER)");
    auto conn = open_database(path);
    ASSERT_FALSE(conn.has_value());
    EXPECT_EQ(conn.error().kind, AppError::Kind::Message);
    EXPECT_EQ(conn.error().detail, "No se pudo abrir la base de datos (table service_items already exists)");
    // The copy is made before the steps run and is kept when they fail.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "orlenta.db.pre-v4.bak"));

    auto after = open_plain(path);
    EXPECT_EQ(*read_user_version(after), 4u);
    // The uuid column also belongs to step 5. Its absence shows that the failed step left nothing
    // half done.
    EXPECT_EQ(scalar(after, "SELECT count(*) FROM pragma_table_info('services') WHERE name = 'uuid'"), 0);
    EXPECT_EQ(scalar(after, "SELECT count(*) FROM sqlite_master WHERE name IN ('media_folders', 'alert_templates')"), 0);
}

// SQLite calls this while it compiles a statement, and SQLITE_DENY makes that fail with "not
// authorized". The table argument is null for some actions, so it is tested before a string_view
// is built from it.
int refuse_theme_inserts(void*, int action, const char* table, const char*, const char*, const char*) {
    return action == SQLITE_INSERT && table && std::string_view(table) == "themes" ? SQLITE_DENY : SQLITE_OK;
}

TEST(Migrate, FailingDataMigrationRollsBackEveryStep) {
    // Version 5 has no themes table yet, so the migration creates it and then fails when it fills
    // it.
    auto conn = testing::memory_at(5);
    exec_ok(conn, "INSERT INTO songs (uuid, title) VALUES ('a', 'Santo')");
    sqlite3_set_authorizer(conn.handle(), refuse_theme_inserts, nullptr);
    auto result = migrate(conn);
    // Removed before any check, since the retry below has to insert themes on this same
    // connection.
    sqlite3_set_authorizer(conn.handle(), nullptr, nullptr);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "not authorized");
    // Autocommit is on only outside a transaction, so this shows that the failed migration rolled
    // back and did not leave one open.
    EXPECT_TRUE(sqlite3_get_autocommit(conn.handle()));
    EXPECT_EQ(*read_user_version(conn), 5u);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM sqlite_master WHERE name IN ('media_folders', 'themes', 'alert_templates')"), 0);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM songs"), 1);

    // A second attempt on the same connection succeeds, which needs the tables of the first
    // attempt to be gone.
    ASSERT_TRUE(migrate(conn).has_value());
    EXPECT_EQ(*read_user_version(conn), 7u);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM themes"), 3);
}

// The two functions differ on purpose here: read_user_version turns -3 into 0, while open_database
// still notices the negative number and refuses. Relying on the 0 alone would treat the file as
// new and build the schema over it.
TEST(Migrate, NegativeVersionIsReadAsNewAndRefusedAsAnotherProgramsFile) {
    orlenta::testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    write_database(path, 2, "PRAGMA user_version = -3");
    {
        // The block closes this reader before open_database touches the file.
        auto before = open_plain(path);
        EXPECT_EQ(*read_user_version(before), 0u);
    }
    auto conn = open_database(path);
    ASSERT_FALSE(conn.has_value());
    EXPECT_EQ(conn.error().detail, "El archivo orlenta.db no es una biblioteca de Orlenta; no se ha modificado nada.");
    // Only the database itself is left: no copy, and no -wal or -shm either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no copy is made";
}

}  // namespace
}  // namespace orlenta::db
