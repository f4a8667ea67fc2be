/*
 * Exercises the export of log files to a zip archive, from the command down to the helpers that
 * choose the target name and gather files. The tests lay out small folder trees, run the command
 * and read the archive back with libzip, independently of the code that wrote it. They check what
 * goes in and under which names, that a failed export leaves existing files as they were, and
 * which targets are refused. The last test calls the file collector directly, with links that
 * could mislead it.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <map>

#include "commands/registry.hpp"
#include "services/backup_files.hpp"
#include "services/log_export.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {
namespace fs = std::filesystem;

// Creates missing parent folders, so tests can name nested paths directly. The temporary stream
// closes at the end of its statement, so the content is on disk when the function returns.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with expected content also
// catches a missing file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct ZipEntry {
    std::string data;
    zip_uint16_t method;
    time_t mtime;
};

// Entries by name, in archive order, read back with libzip.
std::vector<std::pair<std::string, ZipEntry>> read_zip(const fs::path& path) {
    int err = 0;
    // ZIP_CHECKCONS makes libzip run extra consistency checks on the archive and refuse one that
    // fails them.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(archive, nullptr) << "zip error " << err;
    std::vector<std::pair<std::string, ZipEntry>> out;
    // EXPECT_NE only records the failure, so the null archive has to be caught here before it is
    // used.
    if (!archive) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, i, 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        out.push_back({st.name, {data, st.comp_method, st.mtime}});
    }
    zip_close(archive);
    return out;
}

class ExportLogs : public ::testing::Test {
protected:
    fs::path logs() { return app.log_dir(); }
    // Takes the path as chosen by the user; the answer is the number of files packed, as text.
    testing::CallOutcome run(const fs::path& path) {
        return testing::call(table, app, "export_logs", Json{{"path", path.string()}}.dump());
    }
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

TEST_F(ExportLogs, PacksOnlyLogFilesUnderTheirBareNames) {
    // Repetitive filler of 300000 bytes, so the size check at the end can tell a compressed
    // archive from a stored one.
    std::string big(300000, 'x');
    write_file(logs() / "orlenta.log", "vivo\n" + big);
    write_file(logs() / "orlenta_2025-01-01_00-00-00.log", "uno\n");
    // Subfolders are searched too, but the entry keeps only the file name, without "viejos/".
    write_file(logs() / "viejos" / "orlenta_2024-01-01_00-00-00.log", "dos\n");
    // Three near misses: the extension must come last, it is case-sensitive, and a file named just
    // ".log" has no extension at all.
    write_file(logs() / "orlenta.log.bak", "no");
    write_file(logs() / "notas.LOG", "no");
    write_file(logs() / ".log", "no");
    fs::create_directories(dir.path() / "out");
    auto out = run(dir.path() / "out" / "registro");
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_EQ(out.text, "3");
    auto entries = read_zip(dir.path() / "out" / "registro.zip");
    std::map<std::string, std::string> by_name;
    for (const auto& [name, entry] : entries) {
        by_name[name] = entry.data;
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << name;
        // Zip times carry no zone and libzip reads them as local time, hence localtime_r. The
        // expected day is 1 January 1980, where zip dates begin, because tm_year counts from 1900;
        // the files' real times are not used.
        std::tm tm{};
        localtime_r(&entry.mtime, &tm);
        EXPECT_EQ(tm.tm_year, 80) << name;
        EXPECT_EQ(tm.tm_mon, 0);
        EXPECT_EQ(tm.tm_mday, 1);
    }
    EXPECT_EQ(by_name, (std::map<std::string, std::string>{{"orlenta.log", "vivo\n" + big},
                                                           {"orlenta_2025-01-01_00-00-00.log", "uno\n"},
                                                           {"orlenta_2024-01-01_00-00-00.log", "dos\n"}}));
    EXPECT_LT(fs::file_size(dir.path() / "out" / "registro.zip"), 10000u);
}

TEST_F(ExportLogs, TargetNamesAndAnEmptyFolder) {
    // ".zip" is added only when the name has no extension by the rules of std::filesystem.
    // ".registro" has none, since its leading dot begins the name, while "registro." has the
    // extension "." and stays as it is.
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {{"registro", "registro.zip"}, {"registro.txt", "registro.txt"}, {".registro", ".registro.zip"},
                 {"a.b.c", "a.b.c"}, {"registro.", "registro."}};
    for (const auto& c : cases) {
        EXPECT_EQ(backup::log_archive_path(dir.path() / c.chosen), dir.path() / c.written);
        auto out = run(dir.path() / c.chosen);  // no log folder at all
        // With nothing to pack the command still succeeds and writes a valid archive without
        // entries.
        EXPECT_EQ(out.text, "0");
        EXPECT_TRUE(read_zip(dir.path() / c.written).empty());
    }
}

TEST_F(ExportLogs, ReplacesAnExistingFileAndNeverDamagesItOnFailure) {
    write_file(logs() / "orlenta.log", "vivo\n");
    fs::path target = dir.path() / "registro.zip";
    write_file(target, "contenido anterior");
    EXPECT_EQ(run(target).text, "1");
    EXPECT_EQ(read_zip(target).size(), 1u);

    // Two files of one name: the archive writer refuses the second and the old archive stays.
    std::string before = read_file(target);
    // Entries use bare names, so this file and the one in the folder above would both be
    // "orlenta.log".
    write_file(logs() / "a" / "orlenta.log", "otro\n");
    auto out = run(target);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.text.empty());
    EXPECT_EQ(read_file(target), before);
    // The failed attempt must not leave its partial file beside the target.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

TEST_F(ExportLogs, RefusesMissingFoldersAndTheLogFilesThemselves) {
    write_file(logs() / "orlenta.log", "vivo\n");
    auto out = run(dir.path() / "no-existe" / "registro.zip");
    EXPECT_FALSE(out.ok);
    // The system's own error text is passed on, and the missing folder is not created.
    EXPECT_EQ(out.text, "No such file or directory");
    EXPECT_FALSE(fs::exists(dir.path() / "no-existe"));

    // The target is one of the files to be packed; it must be refused before anything overwrites
    // it.
    out = run(logs() / "orlenta.log");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(read_file(logs() / "orlenta.log"), "vivo\n");
}

TEST_F(ExportLogs, NeverWritesIntoTheProgramsOwnFolders) {
    write_file(logs() / "orlenta.log", "vivo\n");
    fs::path data = app.data_dir();
    for (const char* name : {"orlenta.db", "orlenta.db-wal", "orlenta.db-shm", "media/foto.jpg", "church/logo.png"})
        write_file(data / name, std::string("contenido de ") + name);
    fs::create_directories(dir.path() / "fuera");
    // A second way into the data folder whose path does not show it, so comparing path text alone
    // would miss it.
    fs::create_directory_symlink(data, dir.path() / "fuera" / "enlace");

    const std::string in_data = "No se puede escribir dentro de la carpeta de datos de Orlenta: ";
    const std::string in_logs = "No se puede escribir dentro de la carpeta de registros de Orlenta: ";
    // Paths through ".." or the link are resolved to decide, yet the message quotes the path as
    // chosen, with ".zip" added where the name had no extension: "nuevo" is reported as
    // "nuevo.zip". Relative paths are refused before the question of folders arises.
    struct Case {
        fs::path chosen;
        std::string error;
    } cases[] = {
        {data / "orlenta.db", in_data + (data / "orlenta.db").string()},
        {data / "orlenta.db-wal", in_data + (data / "orlenta.db-wal").string()},
        {data / "media" / "foto.jpg", in_data + (data / "media" / "foto.jpg").string()},
        {data / "church" / "nuevo", in_data + (data / "church" / "nuevo.zip").string()},
        {dir.path() / "fuera" / ".." / "data" / "orlenta.db",
         in_data + (dir.path() / "fuera" / ".." / "data" / "orlenta.db").string()},
        {dir.path() / "fuera" / "enlace" / "orlenta.db", in_data + (dir.path() / "fuera" / "enlace" / "orlenta.db").string()},
        {logs() / "export", in_logs + (logs() / "export.zip").string()},
        {logs() / "orlenta.log", in_logs + (logs() / "orlenta.log").string()},
        {"registro.zip", "La ruta elegida no es absoluta: registro.zip"},
        {"../registro.zip", "La ruta elegida no es absoluta: ../registro.zip"},
    };
    for (const auto& c : cases) {
        auto out = run(c.chosen);
        EXPECT_FALSE(out.ok) << c.chosen;
        EXPECT_EQ(out.text, c.error);
    }
    // A refusal must come before any write, so each file still holds its own content, and the two
    // new names below were not created.
    for (const char* name : {"orlenta.db", "orlenta.db-wal", "orlenta.db-shm", "media/foto.jpg", "church/logo.png"})
        EXPECT_EQ(read_file(data / name), std::string("contenido de ") + name);
    EXPECT_FALSE(fs::exists(data / "church" / "nuevo.zip"));
    EXPECT_FALSE(fs::exists(logs() / "export.zip"));
    EXPECT_EQ(read_file(logs() / "orlenta.log"), "vivo\n");

    // Beside the data folder, under a name that starts the same, is fine.
    EXPECT_EQ(run(dir.path() / "data-copia.zip").text, "1");
}

TEST(CollectFiles, DepthFirstInListingOrderWithoutLoops) {
    testing::TempDir dir;
    fs::path root = dir.path() / "r";
    write_file(root / "A", "a");
    write_file(root / "B" / "C", "c");
    write_file(root / "D", "d");
    // Following this link without remembering visited folders would never end.
    fs::create_directory_symlink(root, root / "B" / "vuelta");  // a link back to an ancestor
    // A link to a file counts as a file and is reported under the link's own path; the broken link
    // on the next line is skipped.
    fs::create_symlink(root / "A", root / "enlace-a");
    fs::create_symlink(root / "falta", root / "roto");

    std::vector<fs::path> expected;
    // Listing order is up to the file system, so the expectation is built from the same listing.
    // Folder B is replaced in its place by the one file inside it, which is what depth-first means
    // here.
    for (const auto& entry : fs::directory_iterator(root)) {
        auto name = entry.path().filename().string();
        if (name == "B") expected.push_back(root / "B" / "C");
        else if (name != "roto") expected.push_back(entry.path());
    }
    std::vector<fs::path> found;
    ASSERT_TRUE(backup::collect_files(root, found));
    EXPECT_EQ(found, expected);

    std::vector<fs::path> none;
    // A missing root, or a root that is a plain file, is a success that finds nothing.
    EXPECT_TRUE(backup::collect_files(dir.path() / "falta", none));
    EXPECT_TRUE(backup::collect_files(root / "A", none));
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace orlenta
