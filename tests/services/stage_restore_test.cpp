/*
 * Builds small backup archives in a temporary folder, runs them through stage_restore_files and
 * checks both the outcome and what is left on disk. The fixture writes a real SQLite file, packs
 * it with a manifest and extra entries, and turns the result into one string: "ok" or the
 * formatted error. A success must leave the library in restore-pending; a refusal that comes after
 * extraction began must leave that folder absent. The source database stays in the temporary
 * folder after packing, and several tests read it again to make altered archives.
 */
#include <gtest/gtest.h>

#include "db/migrations.hpp"
#include "db/schema.hpp"
#include "services/backup.hpp"
#include "services/backup_fixtures.hpp"
#include "support/fake_app.hpp"

namespace orlenta::backup {
namespace {
namespace fs = std::filesystem;
using testing::file_text;
using testing::make_library;
using testing::put_file;

std::string manifest_text() { return manifest_to_pretty_json({"orlenta-backup", "1.0.0", 7, 1, 1, 1}); }

class StageRestore : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path data = dir.path() / "data";
    fs::path pending = data / "restore-pending";

    // A backup archive around a database file built by `build`, plus extra entries.
    fs::path archive_with(const std::function<void(db::Connection&)>& build,
                          std::vector<std::pair<std::string, std::string>> extra = {},
                          const std::string& name = "respaldo.olbackup") {
        // The name is the same on each call, so tests can pick up the bytes of the last database
        // built from this path.
        fs::path db_file = dir.path() / "fuente.db";
        // Without this, a second call in the same test would open the previous database, and its
        // tables would leak into the next case. Removing a file that does not exist is no error.
        fs::remove(db_file);
        {
            // The inner block closes the connection before the file is read as plain bytes, so the
            // archive holds what SQLite leaves on disk after closing.
            auto conn = db::Connection::open(db_file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            build(*conn);
        }
        std::vector<std::pair<std::string, std::string>> entries{{"manifest.json", manifest_text()},
                                                                 {"orlenta.db", file_text(db_file)}};
        entries.insert(entries.end(), extra.begin(), extra.end());
        fs::path out = dir.path() / name;
        testing::make_zip(out, entries);
        return out;
    }
    // Runs the schema steps one by one from 1, so version 3 means steps 1, 2 and 3. A failed
    // ASSERT_TRUE returns from this helper only; the test records the failure but carries on in
    // the caller.
    static void library_at(db::Connection& conn, int version) {
        for (int step = 1; step <= version; ++step) ASSERT_TRUE(db::apply_schema_step(conn, step));
    }
    // Folding success and failure into one string lets a test compare either with a single
    // EXPECT_EQ and print the real error when it differs.
    std::string staged(const fs::path& file, StageOptions options = {}) {
        auto out = stage_restore_files(file, data, options);
        return out ? "ok" : format_backup_error(out.error());
    }
};

TEST_F(StageRestore, ExtractsOnlyTheLibraryAndKeepsItInside) {
    fs::create_directories(data);
    // The extras mix names to keep with names to drop. The drive prefix is cut, so the "C:/media"
    // entry arrives as media/unidad.jpg, and byte A2 is "ó" in code page 437, so that name arrives
    // in UTF-8. The plain file called "media" would clash with the folder of the same name.
    auto file = archive_with([](db::Connection& c) { library_at(c, 7); },
                             {{"media/foto.jpg", "jpeg"},
                              {"media/thumbs/foto.jpg", "thumb"},
                              {"church/logo.png", "png"},
                              {"../fuera.txt", "x"},
                              {"C:/media/unidad.jpg", "drive"},
                              {"media", "a file named media"},
                              {"otros/a.txt", "x"},
                              {"media/dir/", ""},
                              {"media/canci\xa2n.jpg", "cp437"}});
    ASSERT_EQ(staged(file), "ok");
    std::set<std::string> found;
    // Only regular files are collected, as paths relative to the pending folder with forward
    // slashes, so the set comparison catches a missing file as well as an unexpected one.
    for (auto& e : fs::recursive_directory_iterator(pending))
        if (e.is_regular_file()) found.insert(e.path().lexically_relative(pending).generic_string());
    EXPECT_EQ(found, (std::set<std::string>{"orlenta.db", "media/foto.jpg", "media/thumbs/foto.jpg", "church/logo.png",
                                            "media/unidad.jpg", "media/canción.jpg"}));
    EXPECT_FALSE(fs::exists(dir.path() / "fuera.txt"));
    EXPECT_FALSE(fs::exists(data / "restore-staging"));
    EXPECT_EQ(file_text(pending / "media" / "foto.jpg"), "jpeg");
}

TEST_F(StageRestore, ANulInsideAnEntryNameSkipsTheEntry) {
    fs::create_directories(data);
    auto file = archive_with([](db::Connection& c) { library_at(c, 7); },
                             {{"media/a.jpg", "a"}, {"media/b.jpgXotro", "b"}, {"manifest.jsonX", "{}"}});
    // Same lengths, so only the name bytes change, in the local and the directory record alike.
    std::string bytes = file_text(file);
    // Works on whatever bytes holds at the time, which is why it can be used again after bytes is
    // reloaded with the second archive. Both strings must have equal length, since the archive's
    // stored name lengths and offsets are not adjusted.
    auto rename = [&](const std::string& from, const std::string& to) {
        for (std::size_t at = 0; (at = bytes.find(from, at)) != std::string::npos; at += to.size()) bytes.replace(at, from.size(), to);
    };
    // The explicit length 16 counts 11 characters, the NUL and 4 more. Without it the string would
    // end at the NUL and the replacement would be shorter than the name it replaces.
    rename("media/b.jpgXotro", std::string("media/b.jpg\0otro", 16));
    rename("manifest.jsonX", std::string("manifest.json\0", 14));
    put_file(file, bytes);
    ASSERT_EQ(staged(file), "ok");
    std::set<std::string> found;
    for (auto& e : fs::recursive_directory_iterator(pending))
        if (e.is_regular_file()) found.insert(e.path().lexically_relative(pending).generic_string());
    // A reader that cut names at the NUL would have produced media/b.jpg here.
    EXPECT_EQ(found, (std::set<std::string>{"orlenta.db", "media/a.jpg"}));

    // Only an entry named exactly "manifest.json" is the manifest.
    fs::path only_lookalike = dir.path() / "falso.olbackup";
    testing::make_zip(only_lookalike, {{"manifest.jsonX", manifest_text()}, {"orlenta.db", file_text(dir.path() / "fuente.db")}});
    bytes = file_text(only_lookalike);
    rename("manifest.jsonX", std::string("manifest.json\0", 14));
    put_file(only_lookalike, bytes);
    EXPECT_EQ(staged(only_lookalike), "el archivo no es un respaldo de Orlenta");
}

TEST_F(StageRestore, ChecksTheDatabaseAsStrictlyAsTheProgramUsesIt) {
    // Each case pairs a function that fills the database with the exact result expected from
    // staging it.
    const std::pair<std::function<void(db::Connection&)>, std::string> cases[] = {
        {[](db::Connection& c) { library_at(c, 7); }, "ok"},
        {[](db::Connection& c) { library_at(c, 3); }, "ok"},  // migrated at the next start
        {[](db::Connection& c) {
             library_at(c, 2);
             // Starts from version 2 and lets migrate do the rest, so the structure check has to
             // accept a schema reached by upgrade as well as one built step by step.
             ASSERT_TRUE(db::migrate(c));  // a library that grew through the steps is ours too
         },
         "ok"},
        {[](db::Connection&) {}, "la base de datos del respaldo es de una versión que esta aplicación no entiende"},
        {[](db::Connection& c) { ASSERT_TRUE(c.exec("PRAGMA user_version = 7; CREATE TABLE songs (id INTEGER)")); },
         "la base de datos del respaldo no tiene la estructura de Orlenta"},
        {[](db::Connection& c) {
             library_at(c, 7);
             ASSERT_TRUE(c.exec("CREATE TRIGGER extra AFTER INSERT ON songs BEGIN SELECT 1; END"));
         },
         "la base de datos del respaldo no tiene la estructura de Orlenta"},
        {[](db::Connection& c) {
             library_at(c, 7);
             ASSERT_TRUE(c.exec("CREATE VIEW extra AS SELECT 1"));
         },
         "la base de datos del respaldo no tiene la estructura de Orlenta"},
        {[](db::Connection& c) {
             // The structure of step 6 labelled as version 7: the version number alone must not be
             // enough to pass.
             library_at(c, 6);
             ASSERT_TRUE(c.exec("PRAGMA user_version = 7"));
         },
         "la base de datos del respaldo no tiene la estructura de Orlenta"},
        {[](db::Connection& c) {
             library_at(c, 7);
             // ANALYZE adds SQLite's own sqlite_stat tables, which the structure comparison has to
             // ignore.
             ASSERT_TRUE(c.exec("ANALYZE"));  // statistics are no schema
         },
         "ok"},
    };
    for (const auto& [build, text] : cases) {
        // Clears what an accepted case left behind, so the existence check below speaks for the
        // current case alone.
        fs::remove_all(pending);
        EXPECT_EQ(staged(archive_with(build)), text);
        EXPECT_EQ(fs::exists(pending / "orlenta.db"), text == "ok") << text;
        EXPECT_FALSE(fs::exists(data / "restore-staging"));
    }
}

TEST_F(StageRestore, ADamagedOrForeignFileNeverGetsStaged) {
    // Called only for the database file it leaves behind; the archive itself is not used.
    archive_with([](db::Connection& c) { library_at(c, 7); });
    // A database file cut in half inside the archive.
    auto whole = file_text(dir.path() / "fuente.db");
    testing::make_zip(dir.path() / "cortado.olbackup", {{"manifest.json", manifest_text()},
                                                        {"orlenta.db", whole.substr(0, whole.size() / 2)}});
    std::string text = staged(dir.path() / "cortado.olbackup");
    // Half a database can be caught by the integrity check or earlier by SQLite itself, whose own
    // message then comes through, so either text counts.
    EXPECT_TRUE(text == "la base de datos del respaldo está dañada" || text == "database disk image is malformed") << text;
    EXPECT_FALSE(fs::exists(pending));

    testing::make_zip(dir.path() / "texto.olbackup", {{"manifest.json", manifest_text()}, {"orlenta.db", "no soy sqlite"}});
    EXPECT_EQ(staged(dir.path() / "texto.olbackup"), "file is not a database");
    EXPECT_FALSE(fs::exists(pending));
}

TEST_F(StageRestore, TheChecksStopAtTheirTimeLimit) {
    auto file = archive_with([](db::Connection& c) {
        library_at(c, 7);
        // The recursive query counts from 1 to 20000 and inserts one row per number, giving the
        // checks real work to be interrupted in.
        ASSERT_TRUE(c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "INSERT INTO app_settings (key, value) SELECT 'k' || i, 'v' FROM n"));
    });
    StageOptions options;
    // A limit of zero has run out as soon as the checks begin, so the outcome does not depend on
    // the speed of the machine.
    options.check_limit = std::chrono::milliseconds(0);
    EXPECT_EQ(staged(file, options), "la comprobación de la base de datos del respaldo tardó demasiado");
    EXPECT_FALSE(fs::exists(pending));
}

TEST_F(StageRestore, FailuresBeforeAndAfterExtractionBegan) {
    auto good = archive_with([](db::Connection& c) { library_at(c, 7); }, {{"media/a.jpg", "a"}});
    ASSERT_EQ(staged(good), "ok");
    put_file(dir.path() / "texto.olbackup", "hola");
    // This file is refused before extraction starts, so the staging from the previous call must
    // survive.
    EXPECT_EQ(staged(dir.path() / "texto.olbackup"), "el archivo no es un respaldo de Orlenta");
    EXPECT_TRUE(fs::exists(pending / "media" / "a.jpg"));  // the earlier staging stays

    // The different archive name keeps the good archive on disk, because it is staged again
    // further down. The empty database makes this one fail after extraction has begun.
    auto bad = archive_with([](db::Connection&) {}, {{"media/b.jpg", "b"}}, "malo.olbackup");
    EXPECT_NE(staged(bad), "ok");
    EXPECT_FALSE(fs::exists(pending));  // nothing staged after a failure once extraction began

    cancel_restore(data);
    ASSERT_EQ(staged(good), "ok");
    cancel_restore(data);
    EXPECT_FALSE(fs::exists(pending));
    cancel_restore(data);  // nothing staged: still fine
}

// Patches the uncompressed size that both headers declare for the one stored entry "media/a.bin".
void shrink_declared_size(const fs::path& file, std::uint32_t declared) {
    std::string bytes = file_text(file);
    // Writes the value as four little-endian bytes, the order the zip format uses: 10 becomes 0A
    // 00 00 00.
    auto patch = [&](std::size_t header, std::size_t offset) {
        for (int i = 0; i < 4; ++i) bytes[header + offset + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
    };
    const std::string name = "media/a.bin";
    // In a local header the name starts at byte 30 and the uncompressed size at byte 22. Comparing
    // the name picks out the wanted entry and passes over the others.
    for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4))
        if (bytes.compare(at + 30, name.size(), name) == 0) patch(at, 22);
    // The central directory record holds the same data at other offsets: name at 46, uncompressed
    // size at 24. Both copies must agree, or the archive could be refused for the mismatch
    // instead.
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
        if (bytes.compare(at + 46, name.size(), name) == 0) patch(at, 24);
    put_file(file, bytes);
}

TEST_F(StageRestore, AnEntryLargerThanItDeclaresIsRefused) {
    fs::path db_file = dir.path() / "fuente.db";
    {
        auto conn = db::Connection::open(db_file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        library_at(*conn, 7);
    }
    fs::path file = dir.path() / "bomba.olbackup";
    std::string payload(100000, 'z');
    std::string db_bytes = file_text(db_file);
    std::string manifest = manifest_text();
    int err = 0;
    // The buffers handed to libzip are not copied and are read when the archive is closed, so
    // manifest, db_bytes and payload must live until zip_close.
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_file_add(archive, "manifest.json", zip_source_buffer(archive, manifest.data(), manifest.size(), 0), 0);
    zip_file_add(archive, "orlenta.db", zip_source_buffer(archive, db_bytes.data(), db_bytes.size(), 0), 0);
    zip_int64_t index = zip_file_add(archive, "media/a.bin", zip_source_buffer(archive, payload.data(), payload.size(), 0), 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    ASSERT_EQ(zip_close(archive), 0);
    // Must come after zip_close, which writes the file. The entry now claims 10 bytes but inflates
    // to 100000.
    shrink_declared_size(file, 10);
    EXPECT_NE(staged(file), "ok");
    EXPECT_FALSE(fs::exists(pending));
    if (fs::exists(data / "restore-staging")) ADD_FAILURE() << "working folder left";
}

}  // namespace
}  // namespace orlenta::backup
