// Saving and loading a large service, and migrating an old library with many songs and services.
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench_support.hpp"

#include "base/uuid.hpp"
#include "db/database.hpp"
#include "db/migrations.hpp"
#include "db/schema.hpp"
#include "db/service_repo.hpp"
#include "domain/service_items_json.hpp"

namespace orlenta {
namespace {

using bench::scratch_dir;

namespace fs = std::filesystem;

// Cycles through four kinds of item, so 200 items hold 50 of each. The uids are made once, and
// saving the same list again therefore keeps them.
std::vector<service_items::ItemRecord> large_service(int count) {
    std::vector<service_items::ItemRecord> items;
    for (int i = 0; i < count; ++i) {
        service_items::ItemRecord item;
        item.uid = new_uuid_v4();
        switch (i % 4) {
        // Songs get the ids 1, 5, 9 and so on. BM_SaveAndLoad200Items inserts no songs, so nothing
        // there should depend on finding them.
        case 0: item.payload.value = service_items::SongItem{i + 1}; break;
        case 1:
            item.payload.value = service_items::ScriptureItem{"RVR1960", "KJV", 43, {{3, 16, 3, 21}}, service_items::SliceVerses{2}};
            break;
        case 2: {
            service_items::TextItem text{"Anuncios " + std::to_string(i), {}};
            for (int s = 0; s < 4; ++s) text.slides.push_back({{"Primera línea del aviso", "Segunda línea del aviso"}});
            item.payload.value = std::move(text);
            break;
        }
        // Takes the remainder 3, and these are the only items with overrides, so a quarter of the
        // list also carries notes and a transition through the save and the load.
        default:
            item.payload.value = service_items::CountdownItem{"Inicio", "Comenzamos en", service_items::CountdownDuration{5}};
            item.overrides.operator_notes = "Nota para el operador";
            item.overrides.transition = service_items::TransitionFade{400};
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Every round saves the same 200 items to one service and reads them back. The count check thus
// also shows that a save replaces the list: added items would give 400 in the second round.
void BM_SaveAndLoad200Items(benchmark::State& state) {
    auto dir = scratch_dir("save");
    auto conn = db::open_database(dir / "orlenta.db");
    if (!conn) return state.SkipWithError("open failed");
    service_items::ServiceInput input{"Culto dominical", "2026-12-20", std::nullopt, "notas"};
    auto id = db::service_repo::insert_service(*conn, input).value();
    auto items = large_service(200);
    for (auto _ : state) {
        if (!db::service_repo::update_service(*conn, id, input, items)) return state.SkipWithError("save failed");
        auto loaded = db::service_repo::get_service(*conn, id);
        if (!loaded || loaded->items.size() != 200) return state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
    conn->exec("PRAGMA optimize");
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveAndLoad200Items)->Unit(benchmark::kMillisecond);

// A library at `version` (2 or 4): 20,000 songs with four blocks each and 200 services of 25
// items stored as JSON lists, half of them naming songs.
void write_library(const fs::path& path, int version) {
    // Opened directly, because open_database would migrate the file to the current schema and
    // leave nothing to measure.
    auto conn = db::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
    (void)conn.exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;");
    // The steps build on each other and must run in order; stopping at `version` leaves the
    // library as old as the benchmark needs.
    for (int step = 1; step <= version; ++step) (void)db::apply_schema_step(conn, step);
    (void)conn.exec("BEGIN");
    // Prepared after the schema steps, since SQLite can only compile a statement whose tables
    // exist.
    auto song = conn.prepare("INSERT INTO songs (id, uuid, title, author) VALUES (?1, ?2, ?3, 'Autor')").value();
    auto block = conn.prepare("INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (?1, ?2, ?3, ?4, ?5)").value();
    const char* kinds[] = {"verse", "chorus", "verse", "bridge"};
    for (int id = 1; id <= 20000; ++id) {
        song.reset();
        song.bind(1, id).bind(2, new_uuid_v4()).bind(3, "Canción número " + std::to_string(id));
        (void)song.run();
        for (int b = 0; b < 4; ++b) {
            block.reset();
            // The third block is the second verse of its song, so it gets number 2; the others are
            // the first of their kind. Positions count from 0.
            block.bind(1, id).bind(2, kinds[b]).bind(3, b == 2 ? 2 : 1).bind(4, b)
                .bind(5, "Letra de la canción " + std::to_string(id) + " con varias palabras\nY una segunda línea de alabanza");
            (void)block.run();
        }
    }
    auto service = conn.prepare("INSERT INTO services (name, data) VALUES (?1, ?2)").value();
    // The fixed seed gives both versions the same song references.
    std::mt19937 random(7);
    for (int s = 0; s < 200; ++s) {
        Json data = Json::array();
        for (int i = 0; i < 25; ++i) {
            Json element = {{"title", "Elemento " + std::to_string(i)}};
            // Even positions name a song, 13 of the 25, with a number from 1 to 20000, so each
            // reference matches a song written above.
            if (i % 2 == 0) element["id"] = "song-" + std::to_string(random() % 20000 + 1);
            else element["slides"] = Json::array({{{"lines", {"línea uno", "línea dos"}}}});
            data.push_back(std::move(element));
        }
        service.reset();
        service.bind(1, "Servicio " + std::to_string(s)).bind(2, compact(data));
        (void)service.run();
    }
    (void)conn.exec("COMMIT");
}

// Version 2 re-indexes every song and converts the services; version 4 converts the services only.
void BM_MigrateLibrary(benchmark::State& state) {
    auto dir = scratch_dir("migrate");
    // Built once for each version; the rounds work on copies, because a migration changes its file
    // for good.
    write_library(dir / "template.db", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Copies the main file alone. That is enough because closing the last connection to a WAL
        // database moves the log into it, so write_library must have closed its connection by now.
        fs::copy_file(dir / "template.db", dir / "orlenta.db", fs::copy_options::overwrite_existing);
        // Without the create flag a missing copy is an error and not a new, empty library.
        auto conn = db::Connection::open(dir / "orlenta.db", SQLITE_OPEN_READWRITE).value();
        (void)conn.exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;");
        // From here the clock runs to the end of the round, so closing the connection is timed
        // along with the migration.
        state.ResumeTiming();
        auto migrated = db::migrate(conn);
        if (!migrated) return state.SkipWithError(migrated.error().message.c_str());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_MigrateLibrary)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orlenta
