// Song library import of 5,040 OpenLyrics files (the shared sample hymns copied under distinct
// titles into a temporary folder) into an empty library, while another thread searches songs the
// way the search command does. Reports songs per second, the longest hold of the library lock by
// one chunk, and the search latency during the import. Skips when the samples are absent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "db/database.hpp"
#include "db/song_queries.hpp"
#include "services/import_engine/import_run.hpp"
#include "services/import_engine/library_formats.hpp"

namespace orlenta {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 5040;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Copies of the sample hymns, each with its own file name and title, until there are kFiles.
fs::path make_library_folder(const fs::path& root) {
    fs::path samples = fs::path(ORLENTA_TESTDATA_DIR) / "openlyrics/songs";
    std::vector<std::pair<std::string, std::string>> originals;
    std::error_code ec;
    // With the error code an absent folder gives an empty range instead of an exception. The empty
    // path returned below then tells the callers to skip.
    for (const auto& entry : fs::directory_iterator(samples, ec))
        if (entry.path().extension() == ".xml") originals.emplace_back(entry.path().stem().string(), read_all(entry.path()));
    if (originals.empty()) return {};
    // Directory order is unspecified, so sorting makes the same copies come from the same samples
    // on every run.
    std::sort(originals.begin(), originals.end());
    auto folder = root / "openlyrics";
    fs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
        const auto& [stem, text] = originals[static_cast<std::size_t>(i) % originals.size()];
        // Each full pass over the samples raises the copy number. With 3 samples, files 0 to 2 are
        // copy 1 and files 3 to 5 are copy 2, so stem and number together name a file once.
        auto copy = std::to_string(i / static_cast<int>(originals.size()) + 1);
        std::string xml = text;
        // The offset 7 is the length of the tag, so "<title>Holy" becomes "<title>(2) Holy". Only
        // the first such tag changes, and a text without it is copied as it is.
        if (auto title = xml.find("<title>"); title != std::string::npos) xml.insert(title + 7, "(" + copy + ") ");
        std::ofstream(folder / (stem + " " + copy + ".xml"), std::ios::binary) << xml;
    }
    return folder;
}

struct Percentiles {
    double p50 = 0, p95 = 0, max = 0;
};
// Takes its own copy because it sorts. An empty list returns zeros before the index arithmetic,
// which would wrap below zero. The median is the upper middle value: index 2 of 4.
Percentiles percentiles(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    // Nearest rank: for 30 values and 0.95, 28.5 rounds up to 29, which is index 28.
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(std::ceil(ms.size() * q)) - 1)]; };
    return {ms[ms.size() / 2], at(0.95), ms.back()};
}

const char* kSearches[] = {"gracia", "grace", "cr", "amazing grace", "holy"};

// range(0): 1 when the read-only connection is open (searches never take the main lock), 0 when
// searches must share the main connection with the import.
void BM_ImportOpenLyricsFolder(benchmark::State& state) {
    char pattern[] = "/tmp/orlenta-import-bench-XXXXXX";
    if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
    fs::path root = pattern;
    auto folder = make_library_folder(root);
    if (folder.empty()) {
        fs::remove_all(root);
        return state.SkipWithError("sample files absent");
    }
    bool read_connection = state.range(0) == 1;
    state.SetLabel(read_connection ? "search on the read connection" : "search on the main connection");
    std::vector<double> rates, holds, all_holds, finishes, searches;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AppState app;
        // A new file for each iteration, so that every import starts with an empty library.
        auto db_path = root / ("library-" + std::to_string(run++) + ".db");
        **app.db.lock() = std::move(*db::open_database(db_path));
        if (read_connection) **app.read_db.lock() = std::move(*db::open_read_connection(db_path));
        std::atomic<bool> done = false;
        std::vector<double> search_ms;
        // The thread uses app, done and search_ms by reference, so it must be joined before they
        // go out of scope. search_ms has no lock and is read only after the join.
        std::thread searcher([&] {
            for (int i = 0; !done; ++i) {
                auto start = Clock::now();
                (void)with_read_connection(app, [&](db::Connection& conn) -> AppResult<std::size_t> {
                    return song_repo::search_songs(conn, kSearches[i % std::size(kSearches)], 50)->size();
                });
                search_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                // The pause spaces the searches out, so that they do not press on the connection
                // without a break.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        state.ResumeTiming();

        std::vector<double> held_ms;
        import_engine::ImportRunHooks hooks;
        // held_ms has no lock either, so this hook relies on being called by one thread at a time
        // and not after the run has returned.
        hooks.on_lock_released = [&](Clock::duration held) {
            held_ms.push_back(std::chrono::duration<double, std::milli>(held).count());
        };
        auto start = Clock::now();
        auto report = import_engine::run_song_import(app, folder, hooks);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        // The timer stops first, because the searcher may still have a search and its 5 ms sleep
        // to finish before it joins.
        state.PauseTiming();
        done = true;
        searcher.join();
        // Checked after the join, so that leaving the loop here does not destroy a running thread.
        // The clean-up after the loop still happens.
        if (!report || report->imported != static_cast<std::uint64_t>(kFiles)) {
            state.SkipWithError(report ? "not every file was imported" : display_app_error(report.error()).c_str());
            break;
        }
        rates.push_back(kFiles / seconds);
        finishes.push_back(held_ms.back());  // the log row and the index upkeep
        // The last hold is taken out before the maximum is sought: holds of 12, 15 and 40 ms give
        // a finish of 40 and a longest chunk of 15. This needs at least two holds from the run,
        // one of them a chunk's.
        held_ms.pop_back();
        holds.push_back(*std::max_element(held_ms.begin(), held_ms.end()));
        all_holds.insert(all_holds.end(), held_ms.begin(), held_ms.end());
        searches.insert(searches.end(), search_ms.begin(), search_ms.end());
        state.ResumeTiming();
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    // Without a single good run there are no figures to report.
    if (rates.empty()) return;
    // The median of the runs, while the lock figures below are the worst hold of all runs and the
    // 95th percentile over all their chunks together.
    state.counters["songs_per_s"] = percentiles(rates).p50;
    state.counters["max_chunk_lock_ms"] = percentiles(holds).max;
    state.counters["chunk_lock_p95_ms"] = percentiles(all_holds).p95;
    state.counters["finish_lock_ms"] = percentiles(finishes).max;
    auto search = percentiles(searches);
    state.counters["search_p95_ms"] = search.p95;
    state.counters["search_max_ms"] = search.max;
}

// The reading alone: parsing 5,040 files before anything is written.
void BM_ReadOpenLyricsFolder(benchmark::State& state) {
    char pattern[] = "/tmp/orlenta-import-bench-XXXXXX";
    if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
    fs::path root = pattern;
    auto folder = make_library_folder(root);
    if (folder.empty()) {
        fs::remove_all(root);
        return state.SkipWithError("sample files absent");
    }
    for (auto _ : state) {
        auto reader = import_engine::open_library(folder);
        // Using the size keeps the compiler from dropping the read as unused work.
        benchmark::DoNotOptimize((*reader)->read()->size());
    }
    // This kind of counter is multiplied by the iterations and divided by the time, so the
    // constant stands for the files of one iteration.
    state.counters["files_per_s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// The writing alone: the read songs stored in chunks into an empty library.
void BM_StoreReadSongs(benchmark::State& state) {
    char pattern[] = "/tmp/orlenta-import-bench-XXXXXX";
    if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
    fs::path root = pattern;
    auto folder = make_library_folder(root);
    if (folder.empty()) {
        fs::remove_all(root);
        return state.SkipWithError("sample files absent");
    }
    auto items = import_engine::open_library(folder).value()->read().value();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AppState app;
        **app.db.lock() = std::move(*db::open_database(root / ("store-" + std::to_string(run++) + ".db")));
        // store_items is handed its list by move, so each iteration needs a fresh copy, made while
        // the timer is stopped.
        auto copy = items;
        state.ResumeTiming();
        benchmark::DoNotOptimize(import_engine::store_items(app, SongSource::OpenLyrics, folder, std::move(copy)));
    }
    state.counters["songs_per_s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// Real time is used because waiting for a lock or the disk takes no processor time and would
// otherwise be missed.
BENCHMARK(BM_ImportOpenLyricsFolder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadOpenLyricsFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StoreReadSongs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace orlenta
