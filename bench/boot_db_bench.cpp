// Boot's database stage: opening the library file with its settings, migration and quick check.
#include <filesystem>
#include <random>

#include <benchmark/benchmark.h>

#include "db/database.hpp"

namespace {

namespace fs = std::filesystem;

fs::path fresh_folder() {
    auto dir = fs::temp_directory_path() / ("orlenta-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

// A new library: the file is created and all seven schema steps run.
void BM_OpenNewLibrary(benchmark::State& state) {
    auto dir = fresh_folder();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        state.ResumeTiming();
        auto conn = orlenta::db::open_database(dir / "orlenta.db");
        if (!conn) state.SkipWithError(conn.error().detail.c_str());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_OpenNewLibrary)->Unit(benchmark::kMillisecond);

// Every later start: a current library, then the read-only connection.
void BM_OpenCurrentLibrary(benchmark::State& state) {
    auto dir = fresh_folder();
    auto path = dir / "orlenta.db";
    (void)orlenta::db::open_database(path);
    for (auto _ : state) {
        auto conn = orlenta::db::open_database(path);
        auto read = orlenta::db::open_read_connection(path);
        if (!conn || !read) state.SkipWithError("open failed");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_OpenCurrentLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
