// Boot's own work (data folder, restore check, database open, upkeep, warm-up search, read-only
// connection, monitors), without its two fixed pauses for the splash.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/boot.hpp"
#include "core/app_state.hpp"
#include "db/database.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orlenta;

// Stands in for the application with real state and folders but no windows: window calls succeed
// without doing anything and events are dropped, so the timings hold no window work.
class BenchApp : public AppHandle {
public:
    explicit BenchApp(fs::path root) : root_(std::move(root)) {}
    AppState& state() override { return state_; }
    fs::path data_dir() override { return root_ / "data"; }
    fs::path log_dir() override { return root_ / "logs"; }
    void emit(std::string_view, const Json&) override {}
    void exit(int) override {}
    void relaunch() override {}
    std::vector<std::string> window_labels() override { return {"splashscreen", "main"}; }
    AppResult<void> create_window(const WindowConfig&) override { return {}; }
    AppResult<void> window_command(std::string_view, WindowCommand) override { return {}; }
    AppResult<std::vector<MonitorInfo>> monitors() override {
        return std::vector<MonitorInfo>{{"Monitor A", 0, 0, 1920, 1080, 1.0, true}, {"", 1920, 0, 1920, 1080, 1.0, false}};
    }
    AppResult<void> open_uri(std::string_view) override { return {}; }

private:
    fs::path root_;
    AppState state_;
};

class NullChannel : public Channel {
public:
    // Drops the message and reports it as sent.
    bool send(std::string) override { return true; }
};

// The random suffix keeps runs apart. The caller removes the folder.
fs::path fresh_folder() {
    auto dir = fs::temp_directory_path() / ("orlenta-boot-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

void run_boot(benchmark::State& state, BenchApp& app, const ChannelPtr& channel) {
    // Boot runs many times in one process here, so its state is reset before each run.
    reset_boot_for_tests();
    if (auto done = boot(app, channel); !done) state.SkipWithError(display_app_error(done.error()).c_str());
}

const char* const kWords[] = {"gracia", "amor", "señor", "cielo", "canto", "gloria", "santo", "vida", "luz",
                              "corazón", "alabad", "paz", "fiel", "rey", "cruz", "tierra", "nombre", "poder",
                              "aleluya", "grande", "espíritu", "camino", "verdad", "manos", "eterno", "fuego"};

// Draws from the caller's generator, so successive calls continue one sequence. Words may repeat,
// and a count of 0 gives an empty string.
std::string words(std::mt19937& random, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += kWords[random() % std::size(kWords)];
    }
    return out;
}

// Songs written straight into the tables, each with four blocks, two tags and its full-text row.
void insert_songs(db::Connection& conn, int count) {
    // A fixed seed, so repeated runs time boot on the same songs.
    std::mt19937 random(7);
    (void)conn.exec("BEGIN");
    // The statements are prepared once and reused for all the songs. The hash is the id as 16
    // hexadecimal digits, so it differs for each song: id 10 gives 000000000000000a.
    auto song = *conn.prepare(
        "INSERT INTO songs (id, uuid, title, author, ccli, verse_order, content_hash) VALUES (?1, ?2, ?3, ?4, ?5, "
        "'v1 c1 v2 c1', printf('%016x', ?1))");
    auto block = *conn.prepare(
        "INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (?1, ?2, ?3, ?4, ?5)");
    auto tag = *conn.prepare("INSERT INTO song_tags (song_id, tag) VALUES (?1, ?2)");
    // The row id is the song's id, which ties the full-text row to its song.
    auto fts = *conn.prepare(
        "INSERT INTO songs_fts (rowid, title, alt_title, author, lyrics, ccli, tags) VALUES (?1, ?2, NULL, ?3, ?4, "
        "?5, ?6)");
    for (std::int64_t id = 1; id <= count; ++id) {
        std::string title = words(random, 3), author = words(random, 2), ccli = std::to_string(100000 + id);
        song.bind(1, id).bind(2, "uuid-" + std::to_string(id)).bind(3, title).bind(4, author).bind(5, ccli);
        (void)song.run();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
        // each run is followed by a reset.
        song.reset();
        std::string lyrics;
        const char* kinds[] = {"verse", "chorus", "verse", "bridge"};
        for (int b = 0; b < 4; ++b) {
            std::string text = words(random, 6) + "\n" + words(random, 6) + "\n" + words(random, 6) + "\n" +
                               words(random, 6);
            // The third block is the second verse and takes number 2, matching "v2" in the verse
            // order; the other three are number 1.
            block.bind(1, id).bind(2, kinds[b]).bind(3, b == 2 ? 2 : 1).bind(4, b).bind(5, text);
            (void)block.run();
            block.reset();
            lyrics += text + "\n\n";
        }
        // The first tag comes from words 0 to 6 and the second from words 7 to 11, so a song never
        // gets the same tag twice. Song 10 gets words 3 and 7, "cielo" and "vida".
        std::string tags[] = {kWords[id % 7], kWords[7 + id % 5]};
        for (const auto& t : tags) {
            tag.bind(1, id).bind(2, t);
            (void)tag.run();
            tag.reset();
        }
        fts.bind(1, id).bind(2, title).bind(3, author).bind(4, lyrics).bind(5, ccli).bind(6, tags[0] + " " + tags[1]);
        (void)fts.run();
        fts.reset();
    }
    (void)conn.exec("COMMIT");
}

// First start: no data folder, so the library is created and migrated.
void BM_BootFirstStart(benchmark::State& state) {
    set_boot_pauses({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    auto root = fresh_folder();
    auto channel = std::make_shared<NullChannel>();
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting the last round's library and building the app are left out of the timing. The
        // previous app was destroyed at the end of its round, before its files are removed here.
        fs::remove_all(root);
        BenchApp app(root);
        state.ResumeTiming();
        run_boot(state, app, channel);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_BootFirstStart)->Unit(benchmark::kMillisecond);

// Builds the library before the timed loop, then boots the same app on it in every round, so later
// rounds meet a folder and state that boot has already used.
void boot_existing_library(benchmark::State& state, int songs) {
    set_boot_pauses({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    auto root = fresh_folder();
    BenchApp app(root);
    fs::create_directories(app.data_dir());
    {
        // The connection lives in its own block, so it is closed before boot opens the same file.
        auto conn = db::open_database(app.data_dir() / "orlenta.db");
        if (!conn) {
            state.SkipWithError(conn.error().detail.c_str());
            return;
        }
        insert_songs(*conn, songs);
    }
    auto channel = std::make_shared<NullChannel>();
    for (auto _ : state) run_boot(state, app, channel);
    state.counters["songs"] = songs;
    fs::remove_all(root);
}

// The database already exists with its tables but holds no songs, which leaves out the cost of
// creating it that the first start includes.
void BM_BootEmptyLibrary(benchmark::State& state) { boot_existing_library(state, 0); }
BENCHMARK(BM_BootEmptyLibrary)->Unit(benchmark::kMillisecond);

// 20,000 songs bring 80,000 blocks and 40,000 tags, so comparing this with the empty library shows
// how boot grows with content.
void BM_BootLibrary20000Songs(benchmark::State& state) { boot_existing_library(state, 20000); }
BENCHMARK(BM_BootLibrary20000Songs)->Unit(benchmark::kMillisecond);

}  // namespace
