// Every command that writes a file the operator names shares one rule for where it may write.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "base/file_paths.hpp"
#include "commands/registry.hpp"
#include "db/database.hpp"
#include "support/bind_mount.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {
namespace fs = std::filesystem;
using testing::call;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Every file below `root` with its size: what must not change.
std::map<std::string, std::uintmax_t> listing(const fs::path& root) {
    std::map<std::string, std::uintmax_t> out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        out[entry.path().lexically_relative(root).string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return out;
}

class WriteTargets : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data() / "media");
        fs::create_directories(app.log_dir());
        auto main = db::open_database(data() / "orlenta.db");
        auto read = db::open_read_connection(data() / "orlenta.db");
        ASSERT_TRUE(main && read);
        **lock_state(app.state().db) = std::move(*main);
        **lock_state(app.state().read_db) = std::move(*read);
        std::ofstream(data() / "media" / "foto.jpg", std::ios::binary) << "imagen";
        std::ofstream(app.log_dir() / "orlenta.log", std::ios::binary) << "registro\n";
        auto created = call(table, app, "create_service", R"({"input":{"name":"Culto"}})");
        ASSERT_TRUE(created.ok) << created.text;
        service_id = Json::parse(created.text)["meta"]["id"].dump();
    }
    fs::path data() { return app.data_dir(); }

    // The four writers, each with the argument that names its target.
    testing::CallOutcome write(const std::string& command, const fs::path& target) {
        Json path = target.string();
        if (command == "export_service")
            return call(table, app, command, R"({"id":)" + service_id + R"(,"path":)" + path.dump() + R"(,"onProgress":{"__channel":1}})",
                        channel);
        if (command == "export_songs_openlyrics")
            return call(table, app, command, R"({"ids":null,"dir":)" + path.dump() + R"(,"onProgress":{"__channel":1}})", channel);
        return call(table, app, command, Json{{"path", path}}.dump());
    }

    // A target that every writer must refuse, with the refusal's start.
    struct Refused {
        fs::path target;  // chosen with an extension, so that every writer keeps it as it is
        std::string prefix;
    };
    static constexpr const char* kWriters[] = {"create_backup", "export_service", "export_songs_openlyrics", "export_logs"};
    // Every writer refuses every target, and neither folder changes.
    void expect_refused(const std::vector<Refused>& cases) {
        auto data_before = listing(data());
        auto logs_before = listing(app.log_dir());
        for (const char* command : kWriters) {
            for (const auto& c : cases) {
                auto out = write(command, c.target);
                EXPECT_FALSE(out.ok) << command << " wrote " << c.target;
                EXPECT_EQ(out.text, c.prefix + c.target.string()) << command;
            }
        }
        EXPECT_EQ(listing(data()), data_before);
        EXPECT_EQ(listing(app.log_dir()), logs_before);
    }
    const std::string in_data = "No se puede escribir dentro de la carpeta de datos de Orlenta: ";
    const std::string in_logs = "No se puede escribir dentro de la carpeta de registros de Orlenta: ";

    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
    std::shared_ptr<testing::RecordingChannel> channel = std::make_shared<testing::RecordingChannel>();
    std::string service_id;
};

TEST_F(WriteTargets, NoWriterReachesTheDataOrLogFolder) {
    fs::create_directories(dir.path() / "fuera");
    fs::create_directory_symlink(data(), dir.path() / "fuera" / "enlace");
    fs::create_symlink(data() / "orlenta.db", dir.path() / "fuera" / "copia.zip");
    auto data_before = listing(data());
    auto logs_before = listing(app.log_dir());
    expect_refused({
        {data() / "orlenta.db", in_data},
        {data() / "orlenta.db-wal", in_data},
        {data() / "media" / ".." / "orlenta.db", in_data},
        {data() / "media" / "foto.jpg", in_data},
        {data() / "media" / "dentro.zip", in_data},
        {data() / "backup-staging" / "nuevo.zip", in_data},
        {dir.path() / "fuera" / ".." / "data" / "orlenta.db", in_data},
        {dir.path() / "fuera" / "enlace" / "orlenta.db", in_data},
        {dir.path() / "fuera" / "copia.zip", in_data},
        {app.log_dir() / "orlenta.log", in_logs},
        {app.log_dir() / "copia.zip", in_logs},
    });
    // The song export names a folder: the data folder and its media folder are refused too.
    for (const auto& folder : {data(), data() / "media", data() / ".", app.log_dir()}) {
        auto out = write("export_songs_openlyrics", folder);
        EXPECT_FALSE(out.ok) << folder;
        EXPECT_TRUE(out.text.starts_with("No se puede escribir dentro de la carpeta de ")) << out.text;
    }
    EXPECT_EQ(listing(data()), data_before);
    EXPECT_EQ(listing(app.log_dir()), logs_before);
    EXPECT_EQ(read_file(data() / "media" / "foto.jpg"), "imagen");
    EXPECT_TRUE(read_file(data() / "orlenta.db").starts_with("SQLite format 3"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "fuera" / "copia.zip"));
}

// A second mount of the data folder (or of the log folder) has another name but is the same
// folder: no writer replaces the library, a medium or a log through it.
TEST_F(WriteTargets, NoWriterReachesTheLibraryThroughASecondMount) {
    auto data_view = testing::BindMount::make(data(), dir.path() / "vista");
    if (!data_view) GTEST_SKIP() << "this process may not mount folders";
    auto log_view = testing::BindMount::make(app.log_dir(), dir.path() / "vista-registros");
    ASSERT_TRUE(log_view);
    const auto view = dir.path() / "vista";
    auto data_before = listing(data());
    expect_refused({
        {view / "orlenta.db", in_data},
        {view / "media" / "foto.jpg", in_data},
        {view / "media" / "nueva.zip", in_data},
        {view / "media" / "otra" / "copia.zip", in_data},  // a folder that does not exist yet
        {dir.path() / "vista-registros" / "orlenta.log", in_logs},
    });
    EXPECT_FALSE(write("export_songs_openlyrics", view).ok);
    EXPECT_EQ(listing(data()), data_before);
    EXPECT_TRUE(read_file(data() / "orlenta.db").starts_with("SQLite format 3"));
}

// The chosen folder becomes a link to the data folder while the backup waits for another write
// to the same target: the backup is refused when its turn comes, and the library stays whole.
TEST_F(WriteTargets, AFolderSwappedWhileTheBackupWaitsIsRefused) {
    const auto chosen = dir.path() / "salida";
    fs::create_directory(chosen);
    std::optional<files::TemporaryClaim> other(std::in_place, chosen / "orlenta.part");  // the other write
    auto data_before = listing(data());
    auto backup = std::async(std::launch::async, [&] { return write("create_backup", chosen / "orlenta.db"); });
    // Past the first check once the library is being copied; the temporary name is still taken.
    while (!fs::exists(data() / "backup-staging") && backup.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    }
    ASSERT_NE(backup.wait_for(std::chrono::seconds(0)), std::future_status::ready) << backup.get().text;
    fs::rename(chosen, dir.path() / "apartada");
    fs::create_directory_symlink(data(), chosen);
    other.reset();
    auto out = backup.get();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "No se puede escribir dentro de la carpeta de datos de Orlenta: " + (chosen / "orlenta.db").string());
    EXPECT_EQ(listing(data()), data_before);
    EXPECT_TRUE(read_file(data() / "orlenta.db").starts_with("SQLite format 3"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "apartada"));
}

TEST_F(WriteTargets, ARelativePathIsRefusedAndAnAbsoluteOneOutsideIsWritten) {
    struct Case {
        const char* command;
        const char* settled;  // "salida" as each writer completes it
    } cases[] = {
        {"create_backup", "salida.olbackup"},
        {"export_service", "salida.ols"},
        {"export_songs_openlyrics", "salida"},
        {"export_logs", "salida.zip"},
    };
    for (const auto& c : cases) {
        auto out = write(c.command, "salida");
        EXPECT_FALSE(out.ok) << c.command;
        EXPECT_EQ(out.text, std::string("La ruta elegida no es absoluta: ") + c.settled);
        EXPECT_FALSE(fs::exists(c.settled)) << c.command;

        // Beside the data folder, under a name that starts the same, is fine.
        auto beside = dir.path() / (std::string("data-") + c.settled);
        out = write(c.command, dir.path() / ("data-" + std::string("salida")));
        EXPECT_TRUE(out.ok) << c.command << ": " << out.text;
        EXPECT_TRUE(fs::exists(beside)) << beside;
    }
}

TEST_F(WriteTargets, WhatAKilledWriteLeftGoesWithTheNextWriteToTheSameTarget) {
    struct Case {
        const char* command;
        fs::path target;
        fs::path temporary;  // the writer's own, then the zip library's beside it
    } cases[] = {
        {"create_backup", dir.path() / "copia.olbackup", dir.path() / "copia.part"},
        {"export_service", dir.path() / "culto.ols", dir.path() / ".culto.ols.part"},
        {"export_logs", dir.path() / "registro.zip", dir.path() / "registro.zip.part"},
        {"export_songs_openlyrics", dir.path() / "canciones", dir.path() / "canciones" / ".orlenta-export"},
    };
    for (const auto& c : cases) {
        fs::create_directories(c.temporary.parent_path());
        auto beside = [&](const std::string& suffix) { return fs::path(c.temporary.string() + suffix); };
        for (const auto& left : {c.temporary, beside(".a1B2c3"), beside(".txt"), beside(".a1B2c3d")})
            std::ofstream(left, std::ios::binary) << "a medio escribir";
        auto out = write(c.command, c.target);
        ASSERT_TRUE(out.ok) << c.command << ": " << out.text;
        EXPECT_TRUE(fs::exists(c.target)) << c.command;
        EXPECT_FALSE(fs::exists(c.temporary)) << c.command;
        EXPECT_FALSE(fs::exists(beside(".a1B2c3"))) << c.command;
        // Names that only start the same belong to someone else.
        EXPECT_TRUE(fs::exists(beside(".txt"))) << c.command;
        EXPECT_TRUE(fs::exists(beside(".a1B2c3d"))) << c.command;
    }
}

}  // namespace
}  // namespace orlenta
