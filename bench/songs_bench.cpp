// Song library benchmarks on generated libraries of 5,000 and 20,000 songs (about 100 words
// each, tagged): search, the list with every sort with and without text or tag, and saving
// with re-indexing. Each reports its 95th percentile in milliseconds as "p95_ms".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>

#include <unistd.h>

#include "bench_support.hpp"

#include "db/database.hpp"
#include "db/song_queries.hpp"
#include "db/song_repo.hpp"

namespace orlenta {
namespace {

using bench::timed;

// Common words of Spanish worship songs first, so that a Zipf draw favours them.
const std::vector<std::string> kCommonWords = {
    "de", "y", "que", "el", "la", "en", "a", "tu", "mi", "es", "los", "te", "por", "con", "señor", "dios",
    "amor", "gloria", "santo", "gracia", "cristo", "jesús", "rey", "vida", "alma", "corazón", "cantaré",
    "aleluya", "poder", "nombre", "luz", "fiel", "eres", "alabaré", "padre", "espíritu", "cielo", "tierra",
    "grande", "digno", "cordero", "reina", "adorar", "adoración", "alabanza", "manos", "voz", "siempre",
    "nunca", "camino", "verdad", "paz", "gozo", "fuego", "agua", "salvador", "redentor", "majestad",
    "misericordia", "perdón", "cruz", "sangre", "victoria", "esperanza", "fe", "trono", "reino", "altar"};

// The common words come first and so keep the lowest indexes, which the Zipf draw picks most
// often. Invented words of two to four syllables fill the list up to 6,000; repeats are not
// filtered out. The draws advance the caller's generator, which then goes on to make the songs.
std::vector<std::string> make_vocabulary(std::mt19937& rng) {
    static const char* syllables[] = {"ma", "re", "san", "to", "cor", "de", "li", "va", "ne", "gra", "ci", "al",
                                      "pe", "ro", "mi", "lu", "bra", "cie", "ten", "sol", "ra", "mo", "ti", "ga"};
    std::vector<std::string> words = kCommonWords;
    while (words.size() < 6000) {
        std::string word;
        auto length = 2 + rng() % 3;
        for (unsigned i = 0; i < length; ++i) word += syllables[rng() % std::size(syllables)];
        words.push_back(word);
    }
    return words;
}

// Draws an index below n in which index k has the weight 1/(k + 1). The constructor stores running
// sums and a draw finds the first sum not below a random point. With n = 3 the sums are 1, 1.5 and
// 1.83, so the point 1.2 gives index 1. n must be at least 1, because a draw reads the last sum.
class Zipf {
public:
    explicit Zipf(std::size_t n) {
        double total = 0;
        for (std::size_t i = 1; i <= n; ++i) cumulative_.push_back(total += 1.0 / static_cast<double>(i));
    }
    std::size_t operator()(std::mt19937& rng) const {
        std::uniform_real_distribution<double> pick(0, cumulative_.back());
        return static_cast<std::size_t>(std::lower_bound(cumulative_.begin(), cumulative_.end(), pick(rng)) - cumulative_.begin());
    }

private:
    std::vector<double> cumulative_;
};

// Blocks alternate verse and chorus: b from 0 to 4 gives verse 1, chorus 1, verse 2, chorus 2 and
// verse 3, each with four lines of five words. The index ends the title and is added to the CCLI
// number, so songs made with different indexes differ in both even when the drawn words are equal.
NewSong make_song(std::mt19937& rng, const std::vector<std::string>& words, const Zipf& zipf, int index) {
    static const std::vector<std::string> tags = {"Adoración", "Alabanza", "Navidad", "Himnos", "Semana Santa",
                                                  "Santa Cena", "Jóvenes", "Niños", "Ofrenda", "Bautismo"};
    static const std::vector<std::string> authors = {"Ana López", "Luis Pérez", "Marcos Vidal", "Julia Ramos", "Pedro Gil"};
    NewSong song;
    // The remainder folds the first word onto the first 400 entries, so index 5,203 becomes 3 and
    // many titles share their first word.
    song.title = words[zipf(rng) % 400] + " " + words[zipf(rng)] + " " + std::to_string(index);
    // Changing one byte is enough, since no word in the vocabulary starts with an accented letter.
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    song.title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(song.title[0])));
    if (rng() % 5) song.authors = {authors[rng() % authors.size()]};
    if (rng() % 3 == 0) song.ccli = std::to_string(1000000 + index);
    for (int b = 0; b < 5; ++b) {
        LyricBlock block{b == 1 || b == 3 ? BlockKind::Chorus : BlockKind::Verse, static_cast<std::uint16_t>(b / 2 + 1), {}};
        for (int l = 0; l < 4; ++l) {
            std::string line;
            for (int w = 0; w < 5; ++w) line += (w ? " " : "") + words[zipf(rng)];
            block.lines.push_back(line);
        }
        song.blocks.push_back(block);
    }
    song.blocks[3].number = 2;
    // Three draws, each adding a tag one time in three, so a song has none to three tags and may
    // get the same one twice.
    for (int t = 0; t < 3; ++t)
        if (rng() % 3 == 0) song.tags.push_back(tags[rng() % tags.size()]);
    return song;
}

struct Library {
    std::filesystem::path path;
    db::Connection main;
    db::Connection read;
};

// The generated libraries, built once per size in a temporary folder removed at exit.
struct Libraries {
    // The process id keeps the folders of two benchmark runs at the same time apart.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orlenta-songs-bench-" + std::to_string(::getpid()));
    std::map<int, Library> by_size;
    ~Libraries() {
        // The connections go before their files are deleted. The error code overload below keeps a
        // failed removal from throwing out of the destructor.
        by_size.clear();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Callers get a reference into a std::map, which stays valid when another size is added later. The
// updated_at formula spreads the songs so that the order by date does not follow the id: id 631
// gets an offset of 4,996,889, while id 700 wraps round to 543,300.
Library& library(int songs) {
    static Libraries libraries;
    auto it = libraries.by_size.find(songs);
    if (it != libraries.by_size.end()) return it->second;
    std::filesystem::create_directories(libraries.dir);
    Library lib;
    lib.path = libraries.dir / ("library-" + std::to_string(songs) + ".db");
    lib.main = std::move(*db::open_database(lib.path));
    // The size is the seed, so each library size has its own sequence of draws.
    std::mt19937 rng(songs);
    auto words = make_vocabulary(rng);
    Zipf zipf(words.size());
    (void)lib.main.exec("BEGIN");
    // All inserts share one transaction, which spares a commit for every song.
    for (int i = 0; i < songs; ++i) (void)song_repo::insert_song(lib.main, make_song(rng, words, zipf, i));
    (void)lib.main.exec("COMMIT");
    (void)lib.main.exec("UPDATE songs SET updated_at = 1700000000 + (id * 7919) % 5000000");
    (void)lib.main.exec("PRAGMA optimize; PRAGMA wal_checkpoint(TRUNCATE);");
    // Opened only after the fill, the commit and the checkpoint, so that reading starts on the
    // finished library.
    lib.read = std::move(*db::open_read_connection(lib.path));
    return libraries.by_size.emplace(songs, std::move(lib)).first->second;
}

const char* kQueries[] = {"a", "gr", "cri", "gracia", "cristo rey"};

// The library is fetched before the timed part, so the first run for a size does not count the
// building. The counter shows the hits of the last call.
void BM_SearchSongs(benchmark::State& state) {
    auto& lib = library(static_cast<int>(state.range(0)));
    const char* query = kQueries[state.range(1)];
    state.SetLabel(query);
    std::size_t hits = 0;
    timed(state, [&] { hits = song_repo::search_songs(lib.read, query, 50)->size(); });
    state.counters["hits"] = static_cast<double>(hits);
}

// The position in this list is also cast to SongSort, so the names must stay in the order of the
// enum's values.
const char* kSortNames[] = {"relevance", "title", "recent", "author"};
// These must stay in step with the switch in BM_ListSongs, where 0 sets neither text nor tag.
const char* kFilterNames[] = {"none", "text a", "text gracia", "text cristo rey", "tag Navidad"};

void BM_ListSongs(benchmark::State& state) {
    auto& lib = library(static_cast<int>(state.range(0)));
    SongQuery query;
    query.sort = static_cast<SongSort>(state.range(1));
    switch (state.range(2)) {
    case 1: query.text = "a"; break;
    case 2: query.text = "gracia"; break;
    case 3: query.text = "cristo rey"; break;
    case 4: query.tag = "Navidad"; break;
    default: break;
    }
    state.SetLabel(std::string(kSortNames[state.range(1)]) + ", " + kFilterNames[state.range(2)]);
    std::size_t rows = 0;
    timed(state, [&] { rows = song_repo::list_songs(lib.read, query)->size(); });
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_SaveSong(benchmark::State& state) {
    auto& lib = library(static_cast<int>(state.range(0)));
    std::mt19937 rng(5);
    auto words = make_vocabulary(rng);
    Zipf zipf(words.size());
    bool update = state.range(1) == 1;
    state.SetLabel(update ? "update" : "create");
    int index = 0;
    timed(state, [&] {
        // The song is made inside the timed call, so its cost is part of the figure. Numbers from
        // 100,000 up keep the new titles apart from those of the generated library.
        auto song = make_song(rng, words, zipf, 100000 + index++);
        std::optional<std::int64_t> id;
        // Gives an id from 1 to the library size, which counts on the generated songs having ids
        // that start at 1 without gaps.
        if (update) id = 1 + static_cast<std::int64_t>(rng() % static_cast<unsigned>(state.range(0)));
        if (!song_repo::upsert_song(lib.main, id, song)) state.SkipWithError("save failed");
    });
}

void search_args(benchmark::internal::Benchmark* b) {
    // The second bound must match the length of kQueries, which the argument indexes.
    for (int size : {5000, 20000})
        for (int q = 0; q < 5; ++q) b->Args({size, q});
}
void list_args(benchmark::internal::Benchmark* b) {
    for (int size : {5000, 20000})
        for (int sort = 0; sort < 4; ++sort)
            for (int filter = 0; filter < 5; ++filter) b->Args({size, sort, filter});
}

BENCHMARK(BM_SearchSongs)->Apply(search_args)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ListSongs)->Apply(list_args)->Unit(benchmark::kMillisecond)->MinTime(0.5);
// Saving is registered last because it changes the same libraries that the search and list
// benchmarks read; benchmarks run in order of registration by default.
BENCHMARK(BM_SaveSong)->Args({5000, 0})->Args({5000, 1})->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
}  // namespace orlenta
