// A target folder is judged by what it is (device and inode), not by its name, and is held open
// from its check to the final rename.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "base/file_paths.hpp"
#include "base/target_folder.hpp"
#include "support/bind_mount.hpp"
#include "support/fake_app.hpp"

namespace orlenta::files {
namespace {
namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class TargetFolders : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data() / "media");
        fs::create_directories(logs());
        fs::create_directories(outside());
        std::ofstream(data() / "orlenta.db") << "biblioteca";
    }
    fs::path data() { return dir.path() / "datos"; }
    fs::path logs() { return dir.path() / "registros"; }
    fs::path outside() { return dir.path() / "fuera"; }
    ProtectedFolders keep_out() { return {data(), logs()}; }
    std::string refusal(const fs::path& folder) {
        auto opened = TargetFolder::open(folder, keep_out(), folder / "x.zip");
        if (opened) return "";
        EXPECT_EQ(opened.error().error, 0) << opened.error().text;
        return opened.error().text;
    }
    // Writes `name` into the open folder through the path it hands out.
    static void put(const TargetFolder& folder, const std::string& name, const std::string& text) {
        std::ofstream(folder.path_of(name), std::ios::binary) << text;
    }

    testing::TempDir dir;
};

TEST_F(TargetFolders, FoldersAreKnownByIdentityWhateverTheirName) {
    // A chain of links, and the system's own name for an open folder: neither says "datos".
    fs::create_directory_symlink(data(), dir.path() / "eslabon-2");
    fs::create_directory_symlink(dir.path() / "eslabon-2", outside() / "eslabon-1");
    fs::create_directory_symlink(logs(), outside() / "registro-enlace");
    int held = ::open(data().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    fs::path by_descriptor = "/proc/self/fd/" + std::to_string(held);
    const std::string in_data = "No se puede escribir dentro de la carpeta de datos de Orlenta: ";
    const std::string in_logs = "No se puede escribir dentro de la carpeta de registros de Orlenta: ";
    struct Case {
        fs::path folder;
        std::string prefix;  // empty: allowed
    } cases[] = {
        {outside() / "eslabon-1", in_data},
        {outside() / "eslabon-1" / "media", in_data},
        {by_descriptor, in_data},
        {by_descriptor / "media", in_data},
        {outside() / "registro-enlace", in_logs},
        {outside(), ""},
        {dir.path(), ""},  // the folder that holds the data folder is not inside it
        {"/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.folder), c.prefix.empty() ? "" : c.prefix + (c.folder / "x.zip").string()) << c.folder;
    }
    ::close(held);
}

TEST_F(TargetFolders, ASecondMountOfTheDataFolderIsTheDataFolder) {
    auto mount = testing::BindMount::make(data(), dir.path() / "vista");
    if (!mount) GTEST_SKIP() << "this process may not mount folders";
    auto view = dir.path() / "vista";
    EXPECT_TRUE(refusal(view).starts_with("No se puede escribir dentro de la carpeta de datos de Orlenta: "));
    EXPECT_TRUE(refusal(view / "media").starts_with("No se puede escribir dentro de la carpeta de datos de Orlenta: "));
    // The shared rule for chosen targets, which looks at the nearest folder that exists.
    for (const auto& target : {view / "orlenta.db", view / "media" / "nueva" / "copia.zip", view / "media"}) {
        auto checked = check_write_target(target, data(), logs());
        ASSERT_FALSE(checked) << target;
        EXPECT_EQ(checked.error(), "No se puede escribir dentro de la carpeta de datos de Orlenta: " + target.string());
    }
    EXPECT_TRUE(check_write_target(outside() / "copia.zip", data(), logs()));
    // A folder mounted on its own child is that child's parent too; the walk goes on past it.
    auto loop = testing::BindMount::make(data() / "media", data() / "media" / "sub");
    ASSERT_TRUE(loop);
    EXPECT_TRUE(refusal(data() / "media" / "sub").starts_with("No se puede escribir dentro de la carpeta de datos de Orlenta: "));
}

TEST_F(TargetFolders, AFolderSwappedForALinkAfterTheCheckStillGetsTheFile) {
    auto chosen = outside() / "salida";
    fs::create_directory(chosen);
    auto folder = TargetFolder::open(chosen, keep_out(), chosen / "orlenta.db");
    ASSERT_TRUE(folder) << folder.error().text;
    put(*folder, ".orlenta.part", "copia nueva");
    // The chosen folder becomes a link to the data folder between the check and the rename.
    fs::rename(chosen, outside() / "apartada");
    fs::create_directory_symlink(data(), chosen);
    ASSERT_TRUE(folder->move(".orlenta.part", "orlenta.db", Replace::Yes));
    EXPECT_EQ(read_file(data() / "orlenta.db"), "biblioteca");
    EXPECT_EQ(read_file(outside() / "apartada" / "orlenta.db"), "copia nueva");
}

TEST_F(TargetFolders, AFolderMovedIntoTheDataFolderIsRefusedAtTheRename) {
    auto chosen = outside() / "salida";
    fs::create_directory(chosen);
    auto folder = TargetFolder::open(chosen, keep_out(), chosen / "copia.zip");
    ASSERT_TRUE(folder) << folder.error().text;
    put(*folder, ".copia.part", "x");
    fs::rename(chosen, data() / "media" / "salida");
    auto moved = folder->move(".copia.part", "copia.zip", Replace::Yes);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().error, 0);
    EXPECT_EQ(moved.error().text, "No se puede escribir dentro de la carpeta de datos de Orlenta: " + (chosen / "copia.zip").string());
    EXPECT_FALSE(fs::exists(data() / "media" / "salida" / "copia.zip"));
    folder->remove(".copia.part");
    EXPECT_TRUE(fs::is_empty(data() / "media" / "salida"));
}

TEST_F(TargetFolders, MovesWithoutReplacingKeepWhatIsThere) {
    auto folder = TargetFolder::open(outside(), keep_out(), outside());
    ASSERT_TRUE(folder) << folder.error().text;
    put(*folder, "ya.xml", "antes");
    put(*folder, ".tmp", "después");
    auto moved = folder->move(".tmp", "ya.xml", Replace::No);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().error, EEXIST);
    EXPECT_EQ(read_file(outside() / "ya.xml"), "antes");
    ASSERT_TRUE(folder->move(".tmp", "nuevo.xml", Replace::No));
    EXPECT_EQ(read_file(outside() / "nuevo.xml"), "después");
    // A folder that does not exist is the system's error, not a refusal.
    auto missing = TargetFolder::open(outside() / "no-existe", keep_out(), outside() / "no-existe" / "a.zip");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().error, ENOENT);
}

}  // namespace
}  // namespace orlenta::files
