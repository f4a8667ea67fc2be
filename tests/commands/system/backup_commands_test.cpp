/*
 * Runs the backup and restore commands over JSON against a library in a temporary data folder. One
 * test follows a backup from creation through inspection and staging to cancelling; the other sets
 * the library aside and checks that its last write survived. Both first call open_library, which
 * fills the main and the read connection slots.
 */
#include <gtest/gtest.h>

#include "commands/system/system_commands.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta::commands::system {
namespace {
namespace fs = std::filesystem;

class BackupCommands : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table;
    // Registers only the system commands, not the table of the whole program.
    void SetUp() override { register_commands(table); }

    // The data folder has to exist before the database can be created in it, and the main
    // connection comes first because it creates the file that the read connection opens.
    void open_library() {
        fs::create_directories(app.data_dir());
        auto main = db::open_database(app.data_dir() / "orlenta.db");
        auto read = db::open_read_connection(app.data_dir() / "orlenta.db");
        ASSERT_TRUE(main && read);
        **lock_state(app.state().db) = std::move(*main);
        **lock_state(app.state().read_db) = std::move(*read);
    }
    std::string path_args(const fs::path& path) { return Json{{"path", path.string()}}.dump(); }
};

TEST_F(BackupCommands, CreateInspectStageAndCancelAnswerTheSameManifest) {
    open_library();
    // The chosen name has no extension; the backup is written as copia.olbackup.
    auto created = testing::call(table, app, "create_backup", path_args(dir.path() / "copia"));
    ASSERT_TRUE(created.ok) << created.text;
    auto manifest = Json::parse(created.text);
    EXPECT_EQ(manifest["format"], "orlenta-backup");
    EXPECT_EQ(manifest["appVersion"], config::kVersion);
    EXPECT_EQ(manifest["files"], 1);
    // Looks at the raw text, since the order of the members is part of what is checked.
    EXPECT_TRUE(created.text.starts_with(R"({"format":"orlenta-backup","appVersion":)")) << created.text;

    auto file = dir.path() / "copia.olbackup";
    // Inspecting and staging read the manifest back from the archive, and it must match the
    // created one byte for byte.
    EXPECT_EQ(testing::call(table, app, "inspect_backup", path_args(file)).text, created.text);
    EXPECT_EQ(testing::call(table, app, "stage_restore", path_args(file)).text, created.text);
    EXPECT_TRUE(fs::exists(app.data_dir() / "restore-pending" / "orlenta.db"));
    EXPECT_EQ(testing::call(table, app, "cancel_restore").text, "null");
    EXPECT_FALSE(fs::exists(app.data_dir() / "restore-pending"));
    // Cancelling with nothing staged is not an error.
    EXPECT_EQ(testing::call(table, app, "cancel_restore").text, "null");

    // A healthy database file is still refused, because it is not a backup archive.
    auto refused = testing::call(table, app, "inspect_backup", path_args(app.data_dir() / "orlenta.db"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, "el archivo no es un respaldo de Orlenta");
}

TEST_F(BackupCommands, StartFreshClosesTheConnectionsBeforeSettingTheLibraryAside) {
    open_library();
    // The write goes to the write-ahead log first. The next check makes sure the log file exists,
    // or the test would prove nothing about closing.
    ASSERT_TRUE((*lock_state(app.state().db))->value().exec("INSERT INTO app_settings (key, value) VALUES ('k', 'v')"));
    ASSERT_TRUE(fs::exists(app.data_dir() / "orlenta.db-wal"));
    auto out = testing::call(table, app, "start_fresh");
    ASSERT_TRUE(out.ok) << out.text;
    // Both slots must be empty: while either connection stayed open, the log would not be folded
    // into the file.
    EXPECT_FALSE(**lock_state(app.state().db));
    EXPECT_FALSE(**lock_state(app.state().read_db));
    EXPECT_FALSE(fs::exists(app.data_dir() / "orlenta.db"));
    std::vector<std::string> aside;
    for (auto& entry : fs::directory_iterator(app.data_dir())) aside.push_back(entry.path().filename().string());
    // Closing the last connection checkpoints the log into the file and removes it.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].starts_with("orlenta.corrupt-") && aside[0].ends_with(".db")) << aside[0];
    auto set_aside = db::open_read_connection(app.data_dir() / aside[0]);
    ASSERT_TRUE(set_aside);
    auto stmt = set_aside->prepare("SELECT value FROM app_settings WHERE key = 'k'");
    ASSERT_TRUE(stmt && *stmt->step());
    EXPECT_EQ(stmt->text(0), "v");  // nothing written was lost in a log left behind

    // The command leaves the slots empty, so until a library is opened again other commands answer
    // that the database is not ready.
    EXPECT_EQ(testing::call(table, app, "create_backup", path_args(dir.path() / "x")).text,
              "la base de datos aún no está lista");
}

}  // namespace
}  // namespace orlenta::commands::system
