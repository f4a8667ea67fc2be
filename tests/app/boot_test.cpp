/*
 * Runs the boot command on a fake application and checks what it leaves behind: the messages on
 * the channel, the commands given to windows, the files in the data folder and the open
 * connections. The fixture resets the boot state around each test, since that state lives outside
 * the application object. The tests then seed the data folder, call boot with a recording channel
 * and compare the stages in order. The last test skips the command and checks only the list of
 * monitors.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/boot.hpp"
#include "base/log.hpp"
#include "commands/registry.hpp"
#include "core/app_state.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {
namespace fs = std::filesystem;

// Keeps the order of sending, so an index in the result is the index of the message.
std::vector<Json> parsed(const std::vector<std::string>& messages) {
    std::vector<Json> out;
    for (const auto& m : messages) out.push_back(Json::parse(m));
    return out;
}

// Keeps only the progress stages, in order; ready and failed messages are dropped. A boot that
// sends 10, 30 and then a failure gives {10, 30}.
std::vector<int> percents(const std::vector<std::string>& messages) {
    std::vector<int> out;
    for (const auto& m : parsed(messages))
        if (m["stage"] == "progress") out.push_back(m["percent"].get<int>());
    return out;
}

// The application and table are shared by the calls within one test, so a second boot meets the
// state that the first one left.
class Boot : public ::testing::Test {
protected:
    // The reset comes first because boot runs once per state: without it, a boot that succeeded in
    // an earlier test would make this one answer at once with no messages.
    void SetUp() override {
        reset_boot_for_tests();
        // Zero pauses keep the tests from waiting between stages.
        set_boot_pauses({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    }
    void TearDown() override {
        reset_boot_for_tests();
        set_boot_pauses({});
    }
    // The channel travels beside the JSON arguments, which only refer to it by number. Giving each
    // call its own channel shows which call sent what.
    testing::CallOutcome boot_once(std::shared_ptr<testing::RecordingChannel> channel) {
        return testing::call(table, app, "boot", R"({"onEvent":{"__channel":1}})", channel);
    }
    fs::path data() { return app.data_dir(); }
    // The lock is a temporary that ends with this expression, so commands called next can take it.
    bool has_main_connection() { return static_cast<bool>(**lock_state(app.state().db)); }
    bool has_read_connection() { return static_cast<bool>(**lock_state(app.state().read_db)); }

    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // application takes its path, and must outlive the application's open database.
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    // The boot command is not part of the built table; it is registered on top of it.
    CommandTable table = [] {
        auto table = commands::build_command_table();
        register_boot_command(table);
        return table;
    }();
};

TEST_F(Boot, FirstStartReportsEveryStageThenReadyAndShowsMain) {
    // The connections are opened by boot, so a command that needs the database is refused until
    // then.
    auto before = testing::call(table, app, "get_pref", R"({"key":"shortcuts"})");
    EXPECT_EQ(before.text, "la base de datos aún no está lista");

    auto channel = std::make_shared<testing::RecordingChannel>();
    // The second monitor has no name and index 1, so the ready message calls it "Pantalla 2".
    app.monitor_list = {{"DELL U2720Q", 0, 0, 3840, 2160, 1.5, true}, {std::nullopt, 3840, 0, 1920, 1080, 1.25, false}};
    auto out = boot_once(channel);
    ASSERT_TRUE(out.ok) << out.text;
    // The reply itself carries nothing; the monitors and the schema version go through the
    // channel.
    EXPECT_EQ(out.text, "null");
    EXPECT_EQ(testing::call(table, app, "take_boot_notice").text, "null");
    EXPECT_EQ(channel->messages(),
              (std::vector<std::string>{
                  R"({"stage":"progress","percent":10,"message":"Preparando espacio de trabajo…"})",
                  R"({"stage":"progress","percent":30,"message":"Abriendo biblioteca de canciones…"})",
                  R"({"stage":"progress","percent":55,"message":"Calentando índices de búsqueda FTS5…"})",
                  R"({"stage":"progress","percent":75,"message":"Detectando pantallas de salida…"})",
                  R"({"stage":"progress","percent":92,"message":"Inicializando motor de render…"})",
                  R"({"stage":"progress","percent":100,"message":"Listo"})",
                  R"({"stage":"ready","monitors":[)"
                  R"({"index":0,"name":"DELL U2720Q","width":3840,"height":2160,"scaleFactor":1.5,"isPrimary":true},)"
                  R"({"index":1,"name":"Pantalla 2","width":1920,"height":1080,"scaleFactor":1.25,"isPrimary":false}],)"
                  R"("schemaVersion":7})",
              }));
    // The order matters: main is on screen and focused before the splash closes, so there is no
    // moment without a window.
    std::vector<std::pair<std::string, WindowCommand>> expected = {{"main", WindowCommand::Maximize},
                                                                   {"main", WindowCommand::Show},
                                                                   {"main", WindowCommand::Focus},
                                                                   {"splashscreen", WindowCommand::Close}};
    EXPECT_EQ(app.window_commands, expected);
    EXPECT_TRUE(fs::exists(data() / "orlenta.db"));
    // The media folder comes with the first imported file, not with the start.
    EXPECT_FALSE(fs::exists(data() / "media"));
    EXPECT_TRUE(has_main_connection());
    EXPECT_TRUE(has_read_connection());
    EXPECT_EQ(testing::call(table, app, "get_pref", R"({"key":"shortcuts"})").text, "null");

    // Later calls answer null at once and send nothing.
    auto again = std::make_shared<testing::RecordingChannel>();
    EXPECT_EQ(boot_once(again).text, "null");
    EXPECT_TRUE(again->messages().empty());
    EXPECT_EQ(app.window_commands.size(), 4u);

    // Cleared so that the next check sees only what closing the splash does. After a finished boot
    // it must not end the program, unlike after a failed one.
    app.exit_code.reset();
    boot_splash_closed(app);
    EXPECT_FALSE(app.exit_code);
}

TEST_F(Boot, ADamagedDatabaseFailsAndASecondCallRunsAgain) {
    fs::create_directories(data());
    // SQLite compares the start of a file with its own fixed header text, so plain text is
    // refused.
    std::ofstream(data() / "orlenta.db") << "esto no es una base de datos, solo texto suficiente para la cabecera";
    auto channel = std::make_shared<testing::RecordingChannel>();
    auto out = boot_once(channel);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "No se pudo abrir la base de datos (file is not a database)");
    auto events = parsed(channel->messages());
    // Stages 10 and 30, then the failure; opening the library is the step that breaks, so nothing
    // later is announced.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(percents(channel->messages()), (std::vector<int>{10, 30}));
    // The page gets the same text by the channel as the caller gets in the reply.
    EXPECT_EQ(events[2].dump(), Json({{"stage", "failed"}, {"message", out.text}}).dump());
    EXPECT_FALSE(has_main_connection());
    EXPECT_FALSE(has_read_connection());
    EXPECT_EQ(testing::call(table, app, "set_pref", R"({"key":"shortcuts","value":"1"})").text,
              "la base de datos aún no está lista");
    // The splash is not closed and main is not shown, which leaves the failure visible.
    EXPECT_TRUE(app.window_commands.empty());

    // Closing the splash now ends the program.
    boot_splash_closed(app);
    EXPECT_EQ(app.exit_code, 0);

    // No reset here: a failed run must not count as done, so the next call goes through all the
    // stages again from 10.
    fs::remove(data() / "orlenta.db");
    auto retry = std::make_shared<testing::RecordingChannel>();
    EXPECT_EQ(boot_once(retry).text, "null");
    EXPECT_EQ(percents(retry->messages()), (std::vector<int>{10, 30, 55, 75, 92, 100}));
}

TEST_F(Boot, AMonitorFailureKeepsTheConnectionsAndAMissingMainIsSkipped) {
    // Fails only at the monitor step. It has its own data folder, apart from the fixture's
    // application.
    struct NoMonitors : testing::FakeApp {
        using FakeApp::FakeApp;
        AppResult<std::vector<MonitorInfo>> monitors() override {
            return std::unexpected(AppError::framework("no display"));
        }
    } broken(dir.path() / "b");
    auto channel = std::make_shared<testing::RecordingChannel>();
    auto out = testing::call(table, broken, "boot", R"({"onEvent":{"__channel":1}})", channel);
    EXPECT_EQ(out.text, "no display");
    // Stage 75 is announced before the monitors are asked for, so it is the last one seen.
    EXPECT_EQ(percents(channel->messages()), (std::vector<int>{10, 30, 55, 75}));
    EXPECT_TRUE(**lock_state(broken.state().db));

    // With no main window, its three commands are left out and the splash is still closed.
    app.labels = {"splashscreen"};
    EXPECT_EQ(boot_once(std::make_shared<testing::RecordingChannel>()).text, "null");
    EXPECT_EQ(app.window_commands, (std::vector<std::pair<std::string, WindowCommand>>{
                                       {"splashscreen", WindowCommand::Close}}));
}

TEST_F(Boot, AppliesAStagedRestoreBeforeOpeningTheLibrary) {
    fs::path staged = data() / "restore-pending";
    fs::create_directories(staged / "media");
    {
        // Opening through the program's own function creates the tables the insert needs. The
        // block closes the connection before boot moves the file.
        auto conn = db::open_database(staged / "orlenta.db");
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->exec("INSERT INTO app_settings (key, value) VALUES ('shortcuts', '\"restaurado\"')"));
    }
    std::ofstream(staged / "media" / "foto.jpg") << "jpeg";
    fs::create_directories(data() / "media");
    std::ofstream(data() / "media" / "vieja.jpg") << "old";
    // This text is no valid database, so boot can only succeed if the restored file has taken its
    // place.
    std::ofstream(data() / "orlenta.db") << "vieja";
    std::ofstream(data() / "orlenta.db-wal") << "registro de la vieja";  // must not meet the restored file

    auto channel = std::make_shared<testing::RecordingChannel>();
    ASSERT_EQ(boot_once(channel).text, "null");
    // An applied restore adds stage 20 between 10 and 30.
    EXPECT_EQ(percents(channel->messages()), (std::vector<int>{10, 20, 30, 55, 75, 92, 100}));
    EXPECT_EQ(parsed(channel->messages())[1]["message"], "Restaurando respaldo…");
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_TRUE(fs::exists(data() / "media" / "foto.jpg"));
    // The old media, database and log are moved aside, not deleted.
    EXPECT_TRUE(fs::exists(data() / "pre-restore" / "media" / "vieja.jpg"));
    EXPECT_TRUE(fs::exists(data() / "pre-restore" / "orlenta.db"));
    EXPECT_TRUE(fs::exists(data() / "pre-restore" / "orlenta.db-wal"));
    // The stored value is already JSON text with its own quotes; the reply encodes it once more as
    // a string, hence the escaped quotes.
    EXPECT_EQ(testing::call(table, app, "get_pref", R"({"key":"shortcuts"})").text, R"("\"restaurado\"")");
}

TEST_F(Boot, AFailedRestoreIsLoggedUndoneAndBootGoesOn) {
    // A staged folder on another file system cannot be renamed into place.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    testing::TempDir elsewhere_root;
    // The temporary folder only lends its unique name, so runs side by side do not share a folder
    // here.
    fs::path elsewhere = fs::path("/dev/shm") / elsewhere_root.path().filename();
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "orlenta.db") << "staged";
    fs::create_directories(data());
    // Boot finds the staged folder through a link, while its files are on the other file system,
    // where a rename into the data folder fails.
    fs::create_directory_symlink(elsewhere, data() / "restore-pending");
    {
        auto conn = db::open_database(data() / "orlenta.db");
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->exec("INSERT INTO app_settings (key, value) VALUES ('shortcuts', '1')"));
    }
    // The expected error goes to the log file alone, not into the test's output.
    log::set_console(false);
    ASSERT_TRUE(log::start(dir.path() / "logs"));
    auto channel = std::make_shared<testing::RecordingChannel>();
    auto out = boot_once(channel);
    log::stop();
    log::set_console(true);
    fs::remove_all(elsewhere);

    EXPECT_EQ(out.text, "null");
    // Stage 20 is missing because the restore was not applied.
    EXPECT_EQ(percents(channel->messages()), (std::vector<int>{10, 30, 55, 75, 92, 100}));
    // The status of the link itself is asked for: its target was removed above, so a check that
    // follows links would report nothing there even if the link were left.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data() / "restore-pending")));
    EXPECT_EQ(testing::call(table, app, "get_pref", R"({"key":"shortcuts"})").text, R"("1")");  // live db put back
    std::ifstream in(dir.path() / "logs" / "orlenta.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("[orlenta_lib][ERROR] no se pudo aplicar la restauración pendiente: "), std::string::npos)
        << text;
    // The operator is told too, once, by the console.
    auto notice = testing::call(table, app, "take_boot_notice");
    EXPECT_TRUE(notice.text.starts_with(R"("No se pudo restaurar el respaldo ()")) << notice.text;
    EXPECT_TRUE(notice.text.ends_with(R"(). Orlenta sigue usando la biblioteca anterior, sin cambios.")")) << notice.text;
    // Taking the notice clears it.
    EXPECT_EQ(testing::call(table, app, "take_boot_notice").text, "null");
}

TEST_F(Boot, RunsOnceWhenTwoCallsOverlap) {
    auto first = std::make_shared<testing::RecordingChannel>();
    auto second = std::make_shared<testing::RecordingChannel>();
    // Each outcome is written by one thread and read only after both are joined.
    testing::CallOutcome a, b;
    std::thread t1([&] { a = boot_once(first); });
    std::thread t2([&] { b = boot_once(second); });
    t1.join();
    t2.join();
    EXPECT_EQ(a.text, "null");
    EXPECT_EQ(b.text, "null");
    // Either call may be the one that runs, so only the sum is fixed: the other returns null with
    // an empty channel.
    auto total = first->messages().size() + second->messages().size();
    EXPECT_EQ(total, 7u);  // one run's six stages and its ready event
    EXPECT_EQ(app.window_commands.size(), 4u);
}

TEST(BootMonitors, NamesAndPrimaryFlag) {
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    // No name on the first and the same name on the other two: the cases where a name must be made
    // up and where it cannot tell monitors apart.
    app.monitor_list = {{std::nullopt, 0, 0, 1280, 720, 1.0, false},
                        {"HDMI", 0, 0, 1920, 1080, 2.0, true},
                        {"HDMI", 0, 0, 1920, 1080, 1.0, false}};
    auto monitors = list_boot_monitors(app);
    ASSERT_TRUE(monitors);
    ASSERT_EQ(monitors->size(), 3u);
    EXPECT_EQ((*monitors)[0].name, "Pantalla 1");
    EXPECT_FALSE((*monitors)[0].is_primary);
    EXPECT_TRUE((*monitors)[1].is_primary);
    EXPECT_TRUE((*monitors)[2].is_primary);  // same name as the primary
    // The index counts from 0 while the made-up name counts from 1. A whole scale factor is still
    // written as 1.0.
    EXPECT_EQ(boot_monitor_json((*monitors)[0]).dump(),
              R"({"index":0,"name":"Pantalla 1","width":1280,"height":720,"scaleFactor":1.0,"isPrimary":false})");
}

}  // namespace
}  // namespace orlenta
