// Whole-library backup and restore staging on a generated library: media files (stored) and a
// library database, beside `cp -r` of the same files on the same disk. Sizes come from
// ORLENTA_BENCH_MEDIA_MB (default 2048) and ORLENTA_BENCH_DB_MB (default 100).
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include <benchmark/benchmark.h>

#include "core/app_state.hpp"
#include "db/database.hpp"
#include "db/staged_library.hpp"
#include "services/backup.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::uint64_t env_mb(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : fallback;
}

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

fs::path g_generated_root;  // removed at exit

struct Library {
    fs::path root;
    fs::path data;
    std::uint64_t media_bytes = 0;
    std::uint64_t db_bytes = 0;
};

// Media as incompressible 64 MiB files written in 1 MiB pieces, and a library database padded
// with settings rows, so that neither is ever held whole in memory.
Library& library() {
    static Library lib = [] {
        Library out;
        out.root = fs::temp_directory_path() / ("orlenta-backup-bench-" + std::to_string(std::random_device{}()));
        out.data = out.root / "data";
        g_generated_root = out.root;
        fs::create_directories(out.data / "media" / "thumbs");
        std::mt19937_64 random(7);
        std::vector<std::uint64_t> piece(1 << 17);
        std::uint64_t media_mb = env_mb("ORLENTA_BENCH_MEDIA_MB", 2048);
        for (std::uint64_t file = 0; file * 64 < media_mb; ++file) {
            std::ofstream outfile(out.data / "media" / ("video-" + std::to_string(file) + ".mp4"), std::ios::binary);
            for (int mb = 0; mb < 64 && file * 64 + mb < media_mb; ++mb) {
                for (auto& word : piece) word = random();
                outfile.write(reinterpret_cast<const char*>(piece.data()), piece.size() * 8);
                out.media_bytes += piece.size() * 8;
            }
            std::ofstream(out.data / "media" / "thumbs" / ("video-" + std::to_string(file) + ".jpg")) << "thumb";
        }
        auto conn = orlenta::db::open_database(out.data / "orlenta.db");
        std::uint64_t rows = env_mb("ORLENTA_BENCH_DB_MB", 100) * 1024;
        (void)conn->exec("BEGIN");
        auto stmt = conn->prepare("INSERT INTO app_settings (key, value) VALUES (?1, ?2)");
        std::string text(1000, 'x');
        for (std::uint64_t i = 0; i < rows; ++i) {
            for (auto& c : text) c = static_cast<char>('a' + random() % 26);
            stmt->bind(1, "relleno-" + std::to_string(i)).bind(2, text);
            (void)stmt->run();
            stmt->reset();
        }
        (void)conn->exec("COMMIT");
        out.db_bytes = fs::file_size(out.data / "orlenta.db");
        return out;
    }();
    return lib;
}

fs::path archive_path() { return library().root / "copia.olbackup"; }

// One backup while a contender asks for the main connection's lock every millisecond; the
// longest wait it meets is the longest time the backup kept the library locked.
void BM_CreateBackup(benchmark::State& state) {
    auto& lib = library();
    orlenta::AppState app_state;
    **orlenta::lock_state(app_state.db) = std::move(*orlenta::db::open_database(lib.data / "orlenta.db"));
    long rss_before = peak_rss_kb();
    double longest_lock_ms = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread contender([&] {
            while (!done) {
                auto asked = Clock::now();
                { auto guard = orlenta::lock_state(app_state.db); }
                longest_lock_ms = std::max(longest_lock_ms, std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        auto made = orlenta::backup::write_backup(app_state, {lib.data, {}}, archive_path(), "1.0.0");
        done = true;
        contender.join();
        if (!made) state.SkipWithError(orlenta::format_backup_error(made.error()).c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (lib.media_bytes + lib.db_bytes)));
    state.counters["longest_lock_ms"] = longest_lock_ms;
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_kb() - rss_before) / 1024.0;
    state.counters["archive_MiB"] = static_cast<double>(fs::file_size(archive_path())) / (1 << 20);
}
BENCHMARK(BM_CreateBackup)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same files copied with `cp -r` on the same disk: the throughput a backup is measured against.
void BM_CopyWithCp(benchmark::State& state) {
    auto& lib = library();
    fs::path target = lib.root / "cp-copy";
    for (auto _ : state) {
        fs::remove_all(target);
        std::string command = "cp -r '" + lib.data.string() + "' '" + target.string() + "'";
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    }
    fs::remove_all(target);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (lib.media_bytes + lib.db_bytes)));
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Staging the archive written above: extraction, then the full check of its database.
void BM_StageRestore(benchmark::State& state) {
    auto& lib = library();
    if (!fs::exists(archive_path())) {
        orlenta::AppState app_state;
        **orlenta::lock_state(app_state.db) = std::move(*orlenta::db::open_database(lib.data / "orlenta.db"));
        (void)orlenta::backup::write_backup(app_state, {lib.data, {}}, archive_path(), "1.0.0");
    }
    fs::path target = lib.root / "restore-target";
    fs::create_directories(target);
    long rss_before = peak_rss_kb();
    for (auto _ : state) {
        auto staged = orlenta::backup::stage_restore_files(archive_path(), target);
        if (!staged) state.SkipWithError(orlenta::format_backup_error(staged.error()).c_str());
    }
    auto started = Clock::now();
    auto checked = orlenta::db::check_staged_library(target / "restore-pending" / "orlenta.db", std::chrono::minutes(2));
    state.counters["db_check_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (!checked) state.SkipWithError("staged database refused");
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_kb() - rss_before) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (lib.media_bytes + lib.db_bytes)));
    fs::remove_all(target);
}
BENCHMARK(BM_StageRestore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Removes the generated library once every benchmark has run.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (!g_generated_root.empty()) fs::remove_all(g_generated_root, ec);
    }
} cleanup;

}  // namespace
