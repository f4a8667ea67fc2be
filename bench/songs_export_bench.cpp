// OpenLyrics export of a whole library of 5,000 songs (four to six blocks each, authors, verse
// order, tags) into an empty folder. Reports songs per second and the size written.
#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

#include "db/database.hpp"
#include "db/song_repo.hpp"
#include "services/song_export/openlyrics_export.hpp"

namespace orlenta {
namespace {

namespace fs = std::filesystem;

constexpr int kSongs = 5000;

// Even songs have three verses and odd ones four, plus a chorus, and every third song adds a
// bridge: song 2 has four blocks and song 3 has six. The verse order leaves out the fourth verse
// and the bridge.
NewSong bench_song(int i) {
    NewSong song;
    // Songs 4,000 to 4,999 repeat the titles of songs 0 to 999, so the export also meets title
    // clashes.
    song.title = "Canción de prueba " + std::to_string(i % 4000);  // some equal titles
    song.authors = {"Autor " + std::to_string(i % 300), "Coautora"};
    song.copyright = "Dominio público";
    song.tags = {"Alabanza", "Gracia"};
    for (std::uint16_t v = 1; v <= 3 + i % 2; ++v)
        song.blocks.push_back({BlockKind::Verse, v, {"Línea uno de la estrofa & más", "Línea dos", "Línea tres", "Línea cuatro"}});
    song.blocks.push_back({BlockKind::Chorus, 1, {"Coro que se repite", "---", "con un corte", "y <fin>"}});
    if (i % 3 == 0) song.blocks.push_back({BlockKind::Bridge, 1, {"Puente"}});
    song.verse_order = {"v1", "c1", "v2", "c1", "v3", "c1"};
    return song;
}

void BM_ExportWholeLibrary(benchmark::State& state) {
    char pattern[] = "/tmp/orlenta-export-bench-XXXXXX";
    // mkdtemp writes the final name into the pattern, which therefore has to be a writable array.
    if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
    fs::path root = pattern;
    AppState app;
    **app.db.lock() = db::open_database(root / "orlenta.db").value();
    {
        // The inner scope gives up the hold on the database before the export starts with the same
        // app.
        auto guard = app.db.lock();
        auto& conn = ***guard;
        (void)conn.exec("BEGIN");
        for (int i = 0; i < kSongs; ++i) (void)song_repo::insert_song(conn, bench_song(i));
        (void)conn.exec("COMMIT");
    }
    int run = 0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        auto out = root / ("export-" + std::to_string(run++));
        auto report = song_export::export_openlyrics_files(app, std::nullopt, out.string(), {});
        if (!report || report->exported != kSongs) return state.SkipWithError("export failed");
        // Measuring and deleting the output stay out of the timing. The byte count restarts each
        // time, so the counter shows the last export.
        state.PauseTiming();
        bytes = 0;
        for (const auto& entry : fs::directory_iterator(out)) bytes += entry.file_size();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.counters["songs_per_s"] = benchmark::Counter(static_cast<double>(kSongs) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB_written"] = static_cast<double>(bytes) / 1e6;
    // The connections are closed before the folder with their database is deleted.
    close_connections(app);
    fs::remove_all(root);
}
BENCHMARK(BM_ExportWholeLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orlenta
