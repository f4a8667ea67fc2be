// Searching and listing a library of 5,000 ordinary songs that also holds one very large song:
// the largest song the import accepts (all its lines match "linea"), or a song stored before
// songs had a size limit (190,000 matching verses, 15.9 MB, or a tenth of that). Each reports its
// 95th percentile in milliseconds as "p95_ms". Also reading an EasyWorship library whose one
// song has 210 MB of words, with the growth of peak memory (run it alone for that figure), and
// reading an OpenLyrics song of 188,000 verses.
//
// p95 on the development machine, before bounded snippets and the song size limits → after:
//   largest accepted song: search "linea" 15.8 → 0.35 ms; list "de la linea" 108 → 1.0 ms
//   19,000 verses stored earlier: search 2,419 → 0.84 ms; list "de la linea" 20,774 → 2.3 ms
//   190,000 verses (15.9 MB) stored earlier: search about 300 s → 14 ms; list "de la linea" 26 ms
//   OpenLyrics read of 188,000 verses (15.9 MB): 1,547 ms, the song accepted → 400 ms, a failure
//   EasyWorship read with 210 MB of words: 5,145 ms and +1,050 MiB (the song then imported) →
//   0.9 ms and +0.3 MiB (the song fails with its reason)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "bench_support.hpp"

#include "db/database.hpp"
#include "db/song_queries.hpp"
#include "db/song_repo.hpp"
#include "services/import_engine/easyworship_reader.hpp"
#include "services/import_engine/import_engine.hpp"
#include "services/import_engine/openlyrics_reader.hpp"

namespace orlenta {
namespace {

using bench::timed;

NewSong ordinary_song(std::mt19937& rng, int index) {
    static const std::vector<std::string> words = {"de", "la", "gloria", "santo", "gracia", "cristo", "rey", "vida",
                                                   "amor", "luz", "alma", "paz", "fiel", "cielo", "voz", "cruz"};
    NewSong song;
    song.title = "Canción " + std::to_string(index);
    for (std::uint16_t b = 1; b <= 5; ++b) {
        LyricBlock block{BlockKind::Verse, b, {}};
        for (int l = 0; l < 4; ++l) {
            std::string line;
            for (int w = 0; w < 5; ++w) line += (w ? " " : "") + words[rng() % words.size()];
            block.lines.push_back(line);
        }
        song.blocks.push_back(block);
    }
    return song;
}

std::string verse_line(int i) { return "linea " + std::to_string(i) + " de la canción que nunca termina"; }

// As many matching lines as the import takes: in 500 verses, up to the lyrics limit.
NewSong largest_accepted_song() {
    NewSong song;
    song.title = "La más larga";
    std::size_t chars = 0;
    for (int i = 0;; ++i) {
        auto line = verse_line(i);
        if (chars + line.size() > 50000) break;
        chars += line.size();
        auto number = static_cast<std::uint16_t>(i / 4 + 1);
        if (song.blocks.empty() || song.blocks.back().number != number) {
            if (number > 500) break;
            song.blocks.push_back({BlockKind::Verse, number, {}});
        }
        song.blocks.back().lines.push_back(line);
    }
    return song;
}

// One verse per matching line, all in one block as the lyrics text keeps them.
NewSong stored_before_limits(int verses) {
    NewSong song;
    song.title = "Sin límite";
    song.blocks.push_back({BlockKind::Verse, 1, {}});
    for (int i = 0; i < verses; ++i) song.blocks.back().lines.push_back(verse_line(i) + " ni se acaba jamás");
    return song;
}

enum Large { kLargestAccepted, kStoredBefore19k, kStoredBefore190k };
const char* kLargeNames[] = {"largest accepted", "stored before limits, 19,000 verses", "stored before limits, 190,000 verses"};

struct Library {
    std::filesystem::path dir;
    db::Connection main, read;
};

Library& library(Large large) {
    static std::map<Large, Library> libraries;
    if (auto it = libraries.find(large); it != libraries.end()) return it->second;
    Library lib;
    lib.dir = bench::scratch_dir(("large-" + std::to_string(large)).c_str());
    lib.main = std::move(*db::open_database(lib.dir / "orlenta.db"));
    std::mt19937 rng(7);
    (void)lib.main.exec("BEGIN");
    for (int i = 0; i < 5000; ++i) (void)song_repo::insert_song(lib.main, ordinary_song(rng, i));
    NewSong song = large == kLargestAccepted ? largest_accepted_song()
                                             : stored_before_limits(large == kStoredBefore19k ? 19000 : 190000);
    (void)song_repo::insert_song(lib.main, song);
    (void)lib.main.exec("COMMIT");
    (void)lib.main.exec("PRAGMA optimize; PRAGMA wal_checkpoint(TRUNCATE);");
    lib.read = std::move(*db::open_read_connection(lib.dir / "orlenta.db"));
    return libraries.emplace(large, std::move(lib)).first->second;
}

void BM_LargeSongSearch(benchmark::State& state) {
    auto large = static_cast<Large>(state.range(0));
    if (large == kLargestAccepted &&
        !std::holds_alternative<NewSong>(import_engine::finish_read_song(largest_accepted_song()))) {
        state.SkipWithError("the import refuses the song");
        return;
    }
    auto& lib = library(large);
    state.SetLabel(kLargeNames[large]);
    std::size_t hits = 0;
    timed(state, [&] { hits = song_repo::search_songs(lib.read, "linea", 50)->size(); });
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_LargeSongList(benchmark::State& state) {
    auto large = static_cast<Large>(state.range(0));
    auto& lib = library(large);
    SongQuery query;
    if (state.range(1) == 1) query.text = "linea";
    if (state.range(1) == 2) query.text = "de la linea";
    query.sort = SongSort::Relevance;
    state.SetLabel(std::string(kLargeNames[large]) + (state.range(1) ? ", text " + *query.text : ", no text"));
    std::size_t rows = 0;
    timed(state, [&] { rows = song_repo::list_songs(lib.read, query)->size(); });
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_EasyWorshipHugeWords(benchmark::State& state) {
    auto dir = bench::scratch_dir("ew-huge");
    {
        auto songs = db::Connection::open(dir / "Songs.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        (void)songs.exec("CREATE TABLE song (title); INSERT INTO song VALUES ('Uno'), ('Enorme'), ('Tres');");
        auto words = db::Connection::open(dir / "SongWords.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        (void)words.exec("CREATE TABLE word (song_id, words);"
                         "INSERT INTO word VALUES (1, 'uno'), (2, '{\\rtf1 ' || printf('%.*c', 220200960, 'x') || '}'), (3, 'tres');");
    }
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak so far was the set-up's
    double memory_before = bench::peak_rss_mib();
    std::size_t songs = 0;
    timed(state, [&] {
        auto items = import_engine::EasyWorshipReader(dir / "Songs.db", dir / "SongWords.db").read();
        songs = 0;
        if (items)
            for (const auto& item : *items) songs += std::holds_alternative<NewSong>(item);
    });
    state.counters["songs"] = static_cast<double>(songs);
    state.counters["peak_rss_growth_mib"] = bench::peak_rss_mib() - memory_before;
    std::filesystem::remove_all(dir);
}

// An OpenLyrics file of 188,000 verses, just under the 16 MiB read cap.
void BM_OpenLyricsHugeSong(benchmark::State& state) {
    auto dir = bench::scratch_dir("openlyrics-huge");
    {
        std::ofstream out(dir / "enorme.xml");
        out << "<song><properties><titles><title>Enorme</title></titles></properties><lyrics>";
        for (int i = 0; i < 188000; ++i)
            out << "<verse name=\"v" << i << "\"><lines>" << verse_line(i) << "</lines></verse>";
        out << "</lyrics></song>";
    }
    std::size_t songs = 0;
    timed(state, [&] {
        auto items = import_engine::OpenLyricsReader({dir / "enorme.xml"}).read();
        songs = items ? static_cast<std::size_t>(std::count_if(items->begin(), items->end(), [](const auto& item) {
                            return std::holds_alternative<NewSong>(item);
                        }))
                      : 0;
    });
    state.counters["songs"] = static_cast<double>(songs);
    state.counters["file_mib"] = static_cast<double>(std::filesystem::file_size(dir / "enorme.xml")) / 1048576.0;
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_OpenLyricsHugeSong)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EasyWorshipHugeWords)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeSongSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LargeSongList)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
}  // namespace orlenta
