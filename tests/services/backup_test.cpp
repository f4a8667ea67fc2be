/*
 * Writes backups from a live library in a temporary folder, looks at the raw zip entries, and
 * reads the file back through validation to compare manifests. The fixture holds the folder and
 * the app state; a test has to open the live library before it calls `backup`, because the writer
 * refuses to run without one. The failure cases check what stays on disk as well as the message:
 * no temporary file, no staging folder, and an older backup left byte for byte. The validation
 * test needs no library and builds its archives by hand, each with a different defect.
 */
#include "services/backup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "db/database.hpp"
#include "domain/backup_manifest.hpp"
#include "services/backup_fixtures.hpp"
#include "support/fake_app.hpp"
#include "support/plain_user.hpp"

namespace orlenta::backup {
namespace {
namespace fs = std::filesystem;
using testing::make_library;
using testing::file_text;
using testing::put_file;

struct ZipEntryInfo {
    std::string name;
    std::uint16_t method;
    time_t mtime;
};

// Keeps the order of the archive, which the tests rely on. A file that cannot be opened gives an
// empty list, so the caller sees a wrong entry count. Names are copied into strings because
// libzip's pointers die with the archive.
std::vector<ZipEntryInfo> entries_of(const fs::path& file) {
    int err = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &err);
    std::vector<ZipEntryInfo> out;
    if (!archive) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        out.push_back({st.name, st.comp_method, st.mtime});
    }
    zip_discard(archive);
    return out;
}

// `data` is initialised from `dir`, so `dir` has to be declared first. Destruction runs the other
// way round, so the connection inside `state` is closed before the folder object goes.
class Backup : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path data = dir.path() / "data";
    AppState state;

    // The library is created through one connection, which is closed, and then reopened for the
    // state. A failed ASSERT_TRUE leaves only this helper, not the calling test.
    void open_live_library(const std::string& marker) {
        make_library(data / "orlenta.db", marker);
        auto conn = db::open_database(data / "orlenta.db");
        ASSERT_TRUE(conn);
        **lock_state(state.db) = std::move(*conn);
    }
    // The chosen name goes through `backup_target_path` first, so a test passes "copia" and finds
    // "copia.olbackup" on disk.
    std::expected<BackupManifest, BackupError> backup(const fs::path& target) {
        return write_backup(state, {data, {}}, backup_target_path(target), "1.2.3");
    }
};

TEST_F(Backup, WritesTheWholeLibraryInOrderAndReadsBackTheSameManifest) {
    open_live_library("vivo");
    put_file(data / "media" / "a.jpg", std::string(20000, 'a'));
    put_file(data / "media" / "thumbs" / "a.jpg", "thumb");
    put_file(data / "church" / "logo.png", "png");
    put_file(data / "pre-restore" / "otro.txt", "not backed up");

    auto manifest = backup(dir.path() / "copia");
    ASSERT_TRUE(manifest) << format_backup_error(manifest.error());
    fs::path file = dir.path() / "copia.olbackup";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(dir.path() / "copia.part"));
    EXPECT_FALSE(fs::exists(data / "backup-staging"));
    EXPECT_EQ(manifest->format, "orlenta-backup");
    EXPECT_EQ(manifest->app_version, "1.2.3");
    EXPECT_EQ(manifest->schema_version, 7u);
    // The database and three files make four; the manifest does not count itself, so the zip below
    // has five entries. The file under pre-restore is left out of both.
    EXPECT_EQ(manifest->files, 4u);
    // The three files add up to 20000 + 5 + 3 = 20008 bytes, so anything above that is the
    // database.
    EXPECT_GT(manifest->bytes, 20008u);

    auto entries = entries_of(file);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, "manifest.json");
    EXPECT_EQ(entries[1].name, "orlenta.db");
    // Compared as a set, because the order of files within media is not fixed; only the order of
    // the groups is.
    std::set<std::string> media{entries[2].name, entries[3].name};
    EXPECT_EQ(media, (std::set<std::string>{"media/a.jpg", "media/thumbs/a.jpg"}));
    EXPECT_EQ(entries[4].name, "church/logo.png");
    for (const auto& e : entries) {
        EXPECT_EQ(e.method, e.name.starts_with("media/") ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << e.name;
        struct tm local;
        localtime_r(&e.mtime, &local);
        // `tm_year` counts from 1900, so 80 is 1980, the first year a zip timestamp can hold.
        // Entries carry this fixed date instead of the time of the backup.
        EXPECT_EQ(local.tm_year, 80) << e.name;
    }
    auto read_back = validate_backup(file);
    ASSERT_TRUE(read_back);
    EXPECT_EQ(*read_back, *manifest);
}

TEST_F(Backup, TargetNamesAndTheTemporaryFile) {
    // The suffix is added only where the name has no extension. A leading dot does not start one,
    // so ".oculto" gains the suffix, while "a.b.c" already has ".c" and stays.
    const std::pair<const char*, const char*> names[] = {
        {"copia", "copia.olbackup"}, {"copia.zip", "copia.zip"}, {".oculto", ".oculto.olbackup"},
        {"copia.olbackup", "copia.olbackup"}, {"a.b.c", "a.b.c"}};
    for (const auto& [chosen, target] : names)
        EXPECT_EQ(backup_target_path(fs::path("/x") / chosen), fs::path("/x") / target) << chosen;

    open_live_library("vivo");
    // The temporary name replaces the extension, so a target of copia.zip uses copia.part. A
    // leftover from an earlier run must be neither an obstacle nor left behind.
    put_file(dir.path() / "copia.part", "stale");
    put_file(dir.path() / "copia.zip", "the good old backup");
    ASSERT_TRUE(backup(dir.path() / "copia.zip"));
    EXPECT_FALSE(fs::exists(dir.path() / "copia.part"));
    EXPECT_TRUE(validate_backup(dir.path() / "copia.zip"));

    // A source that cannot be read fails the backup, removes the temporary file and keeps the old one.
    put_file(data / "media" / "roto.jpg", "sin permiso de lectura");
    // Everything is opened up first so that roto.jpg is the only thing the plain user cannot read.
    // The iterator does not visit `dir` itself, which needs its own call, and roto.jpg must be
    // closed last or the loop would open it again.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        fs::permissions(entry.path(), fs::perms::all);
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(data / "media" / "roto.jpg", fs::perms::none);
    auto before = file_text(dir.path() / "copia.zip");
    auto failed = testing::as_plain_user([&] {
        auto out = backup(dir.path() / "copia.zip");
        // An unexpected success turns into "escrito", so it fails the text comparison below
        // instead of passing unseen.
        return out ? std::string("escrito") : format_backup_error(out.error());
    });
    EXPECT_EQ(failed, "Permission denied");
    EXPECT_EQ(file_text(dir.path() / "copia.zip"), before);
    EXPECT_FALSE(fs::exists(dir.path() / "copia.part"));
    EXPECT_FALSE(fs::exists(data / "backup-staging"));
}

TEST_F(Backup, LinksNeverCarryFilesFromOutsideTheDataFolder) {
    open_live_library("vivo");
    put_file(data / "media" / "a.jpg", "imagen");
    put_file(dir.path() / "fuera" / "secreto.txt", "privado");
    // Three links lead outside: a folder, a media file and the logo. None may appear in the
    // archive, neither as a link nor as the content it points to.
    fs::create_directory_symlink(dir.path() / "fuera", data / "media" / "carpeta");
    fs::create_symlink(dir.path() / "fuera" / "secreto.txt", data / "media" / "foto.jpg");
    fs::create_directories(data / "church");
    fs::create_symlink(dir.path() / "fuera" / "secreto.txt", data / "church" / "logo.png");
    fs::create_symlink(data / "media" / "a.jpg", data / "media" / "otra.jpg");  // stays inside: kept
    auto manifest = backup(dir.path() / "copia");
    ASSERT_TRUE(manifest) << format_backup_error(manifest.error());
    std::set<std::string> names;
    for (const auto& entry : entries_of(dir.path() / "copia.olbackup")) names.insert(entry.name);
    EXPECT_EQ(names, (std::set<std::string>{"manifest.json", "orlenta.db", "media/a.jpg", "media/otra.jpg"}));
    // The database, a.jpg and otra.jpg; the inner link counts as a file under its own name.
    EXPECT_EQ(manifest->files, 3u);
}

// `state` never receives a connection here. The refusal has to come without leaving a staging
// folder or a target file.
TEST_F(Backup, NeedsAnOpenLibrary) {
    auto failed = backup(dir.path() / "copia");
    ASSERT_FALSE(failed);
    EXPECT_EQ(format_backup_error(failed.error()), "la base de datos aún no está lista");
    EXPECT_FALSE(fs::exists(data / "backup-staging"));
    EXPECT_FALSE(fs::exists(dir.path() / "copia.olbackup"));
}

// Neither media nor church exists, and that is no error. The two entries are the manifest and the
// database.
TEST_F(Backup, AnEmptyLibraryHoldsTheDatabaseOnly) {
    open_live_library("vivo");
    auto manifest = backup(dir.path() / "vacia");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->files, 1u);
    EXPECT_EQ(entries_of(dir.path() / "vacia.olbackup").size(), 2u);
}

std::string manifest_text(std::uint64_t schema, const std::string& format = "orlenta-backup") {
    return manifest_to_pretty_json({format, "1.0.0", schema, 1, 1, 1});
}

TEST(ValidateBackup, RefusesWhatIsNoUsableBackup) {
    testing::TempDir dir;
    auto at = [&](const char* name) { return dir.path() / name; };
    put_file(at("texto.olbackup"), "hola");
    testing::make_zip(at("sin-manifiesto.olbackup"), {{"orlenta.db", "x"}});
    // The trailing space in the format name shows that the comparison is exact.
    testing::make_zip(at("otro-formato.olbackup"), {{"manifest.json", manifest_text(7, "orlenta-backup ")}, {"orlenta.db", "x"}});
    // The format is right but the other fields are missing, so the file counts as a damaged backup
    // and not as a foreign file.
    testing::make_zip(at("roto.olbackup"), {{"manifest.json", R"({"format":"orlenta-backup"})"}, {"orlenta.db", "x"}});
    testing::make_zip(at("nueva.olbackup"), {{"manifest.json", manifest_text(8)}, {"orlenta.db", "x"}});
    testing::make_zip(at("sin-db.olbackup"), {{"manifest.json", manifest_text(7)}, {"media/a.jpg", "x"}});
    // Trailing spaces are valid JSON, so this manifest would parse; its size alone makes it
    // refused.
    testing::make_zip(at("enorme.olbackup"),
                      {{"manifest.json", manifest_text(7) + std::string(kManifestMaxBytes, ' ')}, {"orlenta.db", "x"}});
    testing::make_zip(at("cero.olbackup"), {{"manifest.json", manifest_text(0)}, {"orlenta.db", "x"}});

    // falta.olbackup is never created, so its row expects the system's own message.
    const std::pair<const char*, const char*> cases[] = {
        {"falta.olbackup", "No such file or directory"},
        {"texto.olbackup", "el archivo no es un respaldo de Orlenta"},
        {"sin-manifiesto.olbackup", "el archivo no es un respaldo de Orlenta"},
        {"otro-formato.olbackup", "el archivo no es un respaldo de Orlenta"},
        {"roto.olbackup", "el manifiesto del respaldo está dañado"},
        {"enorme.olbackup", "el manifiesto del respaldo está dañado"},
        {"nueva.olbackup",
         "el respaldo es de una versión más nueva de Orlenta: actualiza la app antes de restaurarlo"},
        {"sin-db.olbackup", "el respaldo no contiene la base de datos"},
    };
    for (const auto& [name, text] : cases) {
        auto checked = validate_backup(at(name));
        ASSERT_FALSE(checked) << name;
        EXPECT_EQ(format_backup_error(checked.error()), text) << name;
    }
    // The database entry is just "x" and still passes: validation asks for its presence, not for a
    // usable database.
    EXPECT_TRUE(validate_backup(at("cero.olbackup")));  // no lower bound for the manifest
}

}  // namespace
}  // namespace orlenta::backup
