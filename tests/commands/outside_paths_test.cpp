// Paths that come from the operator or a page: a NUL never shortens them into another file, and a
// pipe or a device is refused instead of waited on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "commands/registry.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::call;

// Every command here runs through the real command table against a database file in a temporary
// data directory. The one service is made by a command as well, so that export_service has an
// existing id and its bad path is the thing left to refuse.
class OutsidePaths : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(app.data_dir());
        auto main = db::open_database(app.data_dir() / "orlenta.db");
        ASSERT_TRUE(main);
        **lock_state(app.state().db) = std::move(*main);
        auto created = call(table, app, "create_service", R"({"input":{"name":"Culto"}})");
        ASSERT_TRUE(created.ok) << created.text;
        // The id is kept as JSON text, ready to be spliced into an argument string without quotes.
        service_id = Json::parse(created.text)["meta"]["id"].dump();
    }
    // Each call gets its own recording channel, which the commands taking onProgress need.
    testing::CallOutcome run(const std::string& command, const std::string& args) {
        return call(table, app, command, args, std::make_shared<testing::RecordingChannel>());
    }

    // Declared before app, which is built from its path; members are destroyed in reverse order,
    // so the directory also outlives the app.
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
    std::string service_id;
};

// A bare JSON member without braces or comma; the caller adds those around it.
constexpr const char* kProgress = R"("onProgress":{"__channel":1})";

TEST_F(OutsidePaths, ANulInAnyPathIsRefused) {
    // This file exists under the name a cut at the NUL would leave, so a command that shortened
    // the path would find something to read and answer differently.
    std::ofstream(dir.path() / "secreto.txt") << "Sublime gracia\n";
    // The NUL is appended as a one-character string, because a literal would end at it. Dumping
    // through Json escapes it and adds the quotes, so the arguments stay valid JSON.
    std::string nul = Json((dir.path() / "secreto.txt").string() + std::string(1, '\0') + ".xml").dump();
    std::string out_nul = Json((dir.path() / "salida.zip").string() + std::string(1, '\0') + ".txt").dump();
    struct Case {
        const char* command;
        std::string args;
    } cases[] = {
        {"detect_import", R"({"path":)" + nul + "}"},
        {"import_library", R"({"path":)" + nul + "," + kProgress + "}"},
        {"detect_bible_import", R"({"path":)" + nul + "}"},
        {"inspect_backup", R"({"path":)" + nul + "}"},
        {"stage_restore", R"({"path":)" + nul + "}"},
        {"import_service", R"({"path":)" + nul + "," + kProgress + "}"},
        {"import_church_logo", R"({"path":)" + nul + "}"},
        {"export_service", R"({"id":)" + service_id + R"(,"path":)" + out_nul + "," + kProgress + "}"},
        {"create_backup", R"({"path":)" + out_nul + "}"},
        {"export_logs", R"({"path":)" + out_nul + "}"},
        {"export_songs_openlyrics", R"({"ids":null,"dir":)" + out_nul + "," + kProgress + "}"},
    };
    for (const auto& c : cases) {
        auto out = run(c.command, c.args);
        EXPECT_FALSE(out.ok) << c.command << " answered " << out.text;
        EXPECT_EQ(out.text, "la ruta contiene un carácter nulo") << c.command;
    }
    // A cut output path would have been created under this name.
    EXPECT_FALSE(fs::exists(dir.path() / "salida.zip"));
    auto count = run("count_songs", "{}");
    EXPECT_EQ(count.text, "0");
}

// Runs the call; should it wait on the pipe, a writer opens the pipe after a while so that the
// test ends, and the call counts as hung.
bool answers_without_waiting(const std::function<void()>& work, const fs::path& fifo) {
    // Both flags are shared by the calling thread and the watchdog, hence atomic. They are
    // declared before the jthread, whose destructor joins, so they outlive its use of them.
    std::atomic<bool> done = false, rescued = false;
    std::jthread watchdog([&](std::stop_token stop) {
        auto deadline = std::chrono::steady_clock::now() + 3s;
        while (!stop.stop_requested() && !done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
        while (!done) {
            // Opening a pipe for writing with O_NONBLOCK fails while nobody has it open for
            // reading. A valid descriptor therefore proves that the call did open the pipe, and
            // closing it again gives the reader an end of file.
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                rescued = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(10ms);
        }
    });
    work();
    done = true;
    return !rescued;
}

TEST_F(OutsidePaths, APipeIsRefusedInsteadOfWaitedOn) {
    std::string meta = R"("meta":{"code":"RV","name":"Reina-Valera","language":"es","copyright":null})";
    // detect_bible_import runs on three extensions, so a refusal that held for just one kind of
    // file would show.
    struct Case {
        const char* command;
        const char* file;
        std::string rest;  // further arguments
    } cases[] = {
        {"inspect_backup", "copia.olbackup", ""},
        {"stage_restore", "copia.olbackup", ""},
        {"detect_import", "canciones.db", ""},
        {"import_library", "canciones.db", std::string(",") + kProgress},
        {"detect_bible_import", "biblia.sqlite", ""},
        {"detect_bible_import", "biblia.zip", ""},
        {"detect_bible_import", "biblia.xml", ""},
        {"import_bible", "biblia.sqlite", "," + meta + "," + kProgress},
        {"import_service", "culto.ols", std::string(",") + kProgress},
    };
    for (const auto& c : cases) {
        fs::path fifo = dir.path() / c.file;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        testing::CallOutcome out{};
        std::string args = R"({"path":)" + Json(fifo.string()).dump() + c.rest + "}";
        EXPECT_TRUE(answers_without_waiting([&] { out = run(c.command, args); }, fifo)) << c.command << " " << c.file;
        EXPECT_FALSE(out.ok) << c.command;
        EXPECT_NE(out.text.find("no es un archivo regular"), std::string::npos) << c.command << ": " << out.text;
        // Some names come twice in the table, and mkfifo fails on a path that already exists.
        fs::remove(fifo);
    }

    // A song library folder laid out as EasyWorship's, whose databases are pipes.
    fs::path folder = dir.path() / "Data";
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / "Songs.db").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "SongWords.db").c_str(), 0600), 0);
    testing::CallOutcome out{};
    std::string args = R"({"path":)" + Json(folder.string()).dump() + "," + kProgress + "}";
    EXPECT_TRUE(answers_without_waiting([&] { out = run("import_library", args); }, folder / "Songs.db"));
    EXPECT_FALSE(out.ok) << out.text;
}

}  // namespace
}  // namespace orlenta
