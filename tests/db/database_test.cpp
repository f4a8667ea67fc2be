#include <gtest/gtest.h>

#include <fstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "db/database.hpp"
#include "db/schema.hpp"
#include "support/fake_app.hpp"
#include "support/plain_user.hpp"

namespace orlenta::db {
namespace {

// The LIKE filter drops SQLite's own entries, such as automatic indexes. Sorting in SQL lets
// callers compare the result with a literal list, which must itself be in byte order.
std::vector<std::string> names(Connection& conn, const char* type) {
    auto stmt = conn.prepare("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%' ORDER BY name");
    stmt->bind(1, type);
    std::vector<std::string> out;
    while (*stmt->step()) out.push_back(stmt->text(0));
    return out;
}

// Reads the first column of the first row, so the query has to yield a row. An aggregate such as
// count(*) does so even over an empty table.
std::int64_t count(Connection& conn, const char* sql) {
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt.has_value()) << (stmt ? "" : stmt.error().message);
    auto row = stmt->step();
    EXPECT_TRUE(row && *row);
    return stmt->int64(0);
}

// No file exists beforehand, so everything counted here was written by this one open, seeded
// themes and alert templates included.
TEST(OpenDatabase, CreatesCurrentSchemaInEmptyFolder) {
    testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    auto conn = open_database(path);
    ASSERT_TRUE(conn.has_value()) << conn.error().detail;
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(*read_user_version(*conn), static_cast<std::uint32_t>(kSchemaVersion));
    EXPECT_EQ(*count_core_tables(*conn), 3);
    EXPECT_EQ(count(*conn, "SELECT count(*) FROM themes WHERE builtin = 1"), 3);
    EXPECT_EQ(count(*conn, "SELECT count(*) FROM alert_templates"), 3);

    std::vector<std::string> tables;
    // Full-text tables keep their data in shadow tables with names like songs_fts_data. Those
    // contain "_fts_" and are skipped, while the virtual tables songs_fts and bible_fts end in
    // "_fts" and stay in the list.
    for (auto& name : names(*conn, "table"))
        if (name.find("_fts_") == std::string::npos) tables.push_back(name);
    EXPECT_EQ(tables, (std::vector<std::string>{
                          "alert_history", "alert_templates", "app_settings", "bible_books", "bible_fts",
                          "bible_translations", "bible_verses", "import_log", "lower_third_presets", "media",
                          "media_folders", "media_tags", "service_items", "services", "song_blocks", "song_tags",
                          "songs", "songs_fts", "themes"}));
    EXPECT_EQ(names(*conn, "index"),
              (std::vector<std::string>{"ix_alert_history_sent", "ix_media_folder", "ix_media_hash",
                                        "ix_media_tags_tag", "ix_service_items_ref", "ix_services_updated",
                                        "ix_song_blocks_song", "ix_song_tags_tag", "ix_songs_content_hash",
                                        "ix_songs_title", "ux_services_uuid", "ux_songs_source"}));
    EXPECT_EQ(names(*conn, "trigger"),
              (std::vector<std::string>{"trg_bible_ad", "trg_bible_ai", "trg_bible_au", "trg_songs_ad"}));
}

std::string pragma(Connection& conn, const std::string& name) {
    auto stmt = conn.prepare("PRAGMA " + name);
    EXPECT_TRUE(stmt && *stmt->step()) << name;
    return stmt->text(0);
}

// The journal mode is stored in the database file, so both connections report wal. The other
// settings belong to a single connection, so each opener has to apply its own.
TEST(OpenDatabase, ConnectionSettings) {
    testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    auto main = open_database(path);
    ASSERT_TRUE(main.has_value());
    auto read = open_read_connection(path);
    ASSERT_TRUE(read.has_value()) << read.error().message;
    // A negative cache_size counts KiB instead of pages: 32000 KiB for the main connection and
    // half of that for the reader. synchronous 1 is NORMAL and 2 is FULL, temp_store 2 means
    // memory, mmap_size 268435456 is 256 MiB with 0 turning mapping off, and busy_timeout is in
    // milliseconds.
    struct Case {
        const char* name;
        const char* main_value;
        const char* read_value;
    } cases[] = {
        {"journal_mode", "wal", "wal"},      {"synchronous", "1", "2"},       {"foreign_keys", "1", "0"},
        {"temp_store", "2", "2"},            {"cache_size", "-32000", "-16000"},
        {"mmap_size", "268435456", "0"},     {"busy_timeout", "3000", "3000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pragma(*main, c.name), c.main_value) << c.name;
        EXPECT_EQ(pragma(*read, c.name), c.read_value) << c.name;
    }
}

TEST(OpenReadConnection, ReadsButNeverWritesOrCreates) {
    testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    // Runs before any database exists: the read connection must report the absence and not leave
    // an empty file that a later open would take for a new library.
    auto missing = open_read_connection(path);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, "unable to open database file");
    EXPECT_FALSE(std::filesystem::exists(path));

    auto main = open_database(path);
    ASSERT_TRUE(main.has_value());
    auto read = open_read_connection(path);
    ASSERT_TRUE(read.has_value());
    // The reader is already open at this point. The insert commits on its own, so the reader's
    // next statement sees the row.
    ASSERT_TRUE(main->exec("INSERT INTO app_settings (key, value) VALUES ('shortcuts', '{}')").has_value());
    EXPECT_EQ(count(*read, "SELECT count(*) FROM app_settings"), 1);
    auto write = read->exec("DELETE FROM app_settings");
    ASSERT_FALSE(write.has_value());
    EXPECT_EQ(write.error().message, "attempt to write a readonly database");
}

// Overwrites the header of the file's last page, which belongs to a table of many rows.
void damage_last_page(const std::filesystem::path& path) {
    {
        // The inner scope closes the connection before the bytes are touched. Four 900-byte blobs
        // fit in a 4096-byte page, so 200 rows take about 50 pages and the end of the file belongs
        // to filler.
        auto conn = open_database(path);
        ASSERT_TRUE(conn.has_value());
        ASSERT_TRUE(conn->exec("CREATE TABLE filler (x BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                               "SELECT i + 1 FROM n WHERE i < 200) INSERT INTO filler SELECT randomblob(900) FROM n;")
                        .has_value());
    }
    // Closing the last connection moves the log into the main file and removes it. A log left
    // behind could still hold a good copy of the page, and SQLite would read that one instead of
    // the damaged one.
    ASSERT_FALSE(std::filesystem::exists(path.string() + "-wal"));
    auto size = std::filesystem::file_size(path);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // With 4096-byte pages the last one starts 4096 bytes before the end. Its first byte gives the
    // b-tree page type, and 7 is not a valid type, so SQLite reports corruption when it reads the
    // page.
    file.seekp(static_cast<std::streamoff>(size - 4096));
    file.write("\x07\xff\xff\xff\xff\xff\xff\xff", 8);
}

TEST(OpenDatabase, FailureTexts) {
    testing::TempDir dir;
    auto text_file = dir.path() / "text.db";
    std::ofstream(text_file) << "Esto no es una base de datos, sino un archivo de texto bastante largo.\n";
    auto damaged = dir.path() / "damaged.db";
    damage_last_page(damaged);

    // SQLite's own message appears in parentheses, except for damage, which has its own sentence.
    // The explicit length 6 keeps the NUL inside the name, where a plain literal would end after
    // "a". The byte 0xff cannot occur in UTF-8. The folder "missing" is not created on the way.
    struct Case {
        std::filesystem::path path;
        const char* text;
    } cases[] = {
        {text_file, "No se pudo abrir la base de datos (file is not a database)"},
        {damaged, "La base de datos está dañada"},
        {dir.path() / "missing" / "orlenta.db", "No se pudo abrir la base de datos (unable to open database file)"},
        {dir.path() / std::string("a\0b.db", 6), "No se pudo abrir la base de datos (la ruta contiene un carácter NUL)"},
        {dir.path() / "\xff.db", "No se pudo abrir la base de datos (la ruta no es Unicode válido)"},
    };
    for (const auto& c : cases) {
        auto conn = open_database(c.path);
        ASSERT_FALSE(conn.has_value()) << c.path;
        EXPECT_EQ(conn.error().kind, AppError::Kind::Message);
        EXPECT_EQ(conn.error().detail, c.text) << c.path;
    }
    // A damaged database stays where it is, under its name.
    EXPECT_TRUE(std::filesystem::exists(damaged));
    // 70 characters and a newline: the failed open added nothing to the text file.
    EXPECT_EQ(std::filesystem::file_size(text_file), 71u);
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A database written by someone else: its own tables, at the given version, in rollback mode.
void write_foreign(const std::filesystem::path& path, const std::string& sql) {
    // Goes through Connection::open directly, so the file gets none of the schema or settings that
    // open_database applies. The connection closes on return, leaving everything in the main file.
    auto conn = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(conn->exec(sql).has_value()) << sql;
}

TEST(OpenDatabase, RefusesFilesItMustNotWriteAndLeavesThemUnchanged) {
    testing::TempDir dir;
    // Each file is refused for a different reason. The first has a songs table but version 999,
    // the second has version 0 and only an unknown table, and the third has a songs table but a
    // negative version.
    struct Case {
        const char* name;
        std::string sql;
        std::string text;
    } cases[] = {
        {"newer.db", "CREATE TABLE songs (id INTEGER PRIMARY KEY, future TEXT); PRAGMA user_version = 999;",
         "La biblioteca newer.db es de una versión más reciente de Orlenta (esquema 999). Actualiza Orlenta para "
         "abrirla; no se ha modificado nada."},
        {"orlenta.db", "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);",
         "El archivo orlenta.db no es una biblioteca de Orlenta; no se ha modificado nada."},
        {"negative.db", "CREATE TABLE songs (id INTEGER PRIMARY KEY); PRAGMA user_version = -3;",
         "El archivo negative.db no es una biblioteca de Orlenta; no se ha modificado nada."},
    };
    for (const auto& c : cases) {
        auto path = dir.path() / c.name;
        write_foreign(path, c.sql);
        std::string before = file_bytes(path);
        auto conn = open_database(path);
        ASSERT_FALSE(conn.has_value()) << c.name;
        EXPECT_EQ(conn.error().detail, c.text);
        // Comparing all bytes also catches a change to the header, which switching to WAL would
        // make. A refusal therefore has to come before the journal mode is set.
        EXPECT_EQ(file_bytes(path), before) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal")) << c.name;
    }
    // An empty file is a new library.
    std::ofstream(dir.path() / "empty.db").close();
    EXPECT_TRUE(open_database(dir.path() / "empty.db").has_value());
}

TEST(OpenDatabase, AReadOnlyLibraryStopsBootInsteadOfFailingEverySave) {
    testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    // Builds a complete, current library first, so that the later refusal comes from the
    // permissions and not from a pending migration.
    ASSERT_TRUE(open_database(path).has_value());
    std::string before = file_bytes(path);
    namespace fs = std::filesystem;
    // The folder loses write permission for everyone but its owner because WAL needs to create
    // files beside the database. A writable file in such a folder would not be enough.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Permission bits do not bind root, so the open goes through as_plain_user. The lambda hands
    // back a string, and the checks stay outside it.
    std::string text = testing::as_plain_user([&] {
        auto conn = open_database(path);
        return conn ? std::string("opened") : conn.error().detail;
    });
    EXPECT_EQ(text, "La biblioteca orlenta.db es de solo lectura: Orlenta no podría guardar ningún cambio. Revisa "
                    "los permisos del archivo y de su carpeta.");
    EXPECT_EQ(file_bytes(path), before);
}

TEST(OpenDatabase, WaitsForALockHeldByAnotherConnection) {
    testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    ASSERT_TRUE(open_database(path).has_value());
    // Another program reads the file in rollback mode; turning it to WAL waits for its lock.
    auto holder = Connection::open(path, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(holder.has_value());
    // The SELECT inside an open transaction leaves a shared lock in place until COMMIT, and the
    // switch to WAL needs the file exclusively.
    ASSERT_TRUE(holder->exec("PRAGMA journal_mode = DELETE; BEGIN; SELECT count(*) FROM songs;").has_value());
    std::thread release([&] {
        // 300 ms is well inside the 3000 ms busy timeout, so the open should wait and then
        // succeed. With no timeout in force it would fail at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)holder->exec("COMMIT;");
    });
    auto conn = open_database(path);
    // Joined before the check, so the thread has finished with holder before the test can end.
    release.join();
    EXPECT_TRUE(conn.has_value()) << conn.error().detail;
}

TEST(OpenDatabase, NameThatLooksLikeUriIsAPlainFile) {
    testing::TempDir dir;
    auto cwd = std::filesystem::current_path();
    // Only a relative name can begin with "file:", hence the change of folder. Read as a URI,
    // mode=memory would give a database without a file, which the last check would notice.
    std::filesystem::current_path(dir.path());
    auto conn = open_database("file:orlenta.db?mode=memory");
    auto read = open_read_connection("file:orlenta.db?mode=memory");
    // Restored before the first ASSERT, because a failed ASSERT leaves the test at once and later
    // tests would inherit the folder.
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(conn.has_value()) << conn.error().detail;
    EXPECT_TRUE(read.has_value());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "file:orlenta.db?mode=memory"));
}

TEST(ReadUserVersion, NewAndBuiltDatabases) {
    auto conn = Connection::open_memory();
    EXPECT_EQ(*read_user_version(*conn), 0u);
    EXPECT_EQ(*count_core_tables(*conn), 0);
    // user_version is a signed 32-bit field. Negative values read as 0, and 2147483647 is the
    // largest value it can hold.
    ASSERT_TRUE(conn->exec("PRAGMA user_version = -1").has_value());
    EXPECT_EQ(*read_user_version(*conn), 0u);
    ASSERT_TRUE(conn->exec("PRAGMA user_version = 2147483647").has_value());
    EXPECT_EQ(*read_user_version(*conn), 2147483647u);
}

TEST(PreMigrationCopyPath, NamedAfterTheDatabaseFile) {
    EXPECT_EQ(pre_migration_copy_path("/data/orlenta.db", 3), std::filesystem::path("/data/orlenta.db.pre-v3.bak"));
    // A path without a file name falls back to orlenta.db. Otherwise the suffix follows the full
    // name, extension included, and a relative path stays relative.
    EXPECT_EQ(pre_migration_copy_path("/data/", 6), std::filesystem::path("/data/orlenta.db.pre-v6.bak"));
    EXPECT_EQ(pre_migration_copy_path("lib.sqlite", 1), std::filesystem::path("lib.sqlite.pre-v1.bak"));
}

}  // namespace
}  // namespace orlenta::db
