// Bible benchmarks on the real Reina-Valera 1909 (plus, for five installed translations, two more
// copies of it under other codes, the English OEB and the Cherokee New Testament): verse search
// over common words, rare words, single letters and a 12-word phrase; reference lookups; and the
// whole book of Psalms as one range and as a sliced passage. Each reports its 95th percentile in
// milliseconds as "p95_ms". Also the import of RV1909 (zipped Zefania) and of the OEB (OSIS) into
// a new library, from the file until the verses are searchable. Skipped when the shared Bible
// files are absent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include <unistd.h>

#include "bench_support.hpp"

#include "db/bible_repo.hpp"
#include "db/database.hpp"
#include "services/bible_import.hpp"
#include "services/bible_readers.hpp"

namespace orlenta {
namespace {

using bench::timed;

struct Library {
    db::Connection main;
    db::Connection read;
};

struct Libraries {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orlenta-bibles-bench-" + std::to_string(::getpid()));
    std::map<int, Library> by_count;
    ~Libraries() {
        by_count.clear();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

std::filesystem::path folder() { return std::filesystem::path(ORLENTA_TESTDATA_DIR) / "bibles-full"; }

struct Loaded {
    std::string code;
    std::string name;
    std::string language;
    bible::ParsedBible bible;
};

std::vector<Loaded> load_translations(int count) {
    std::vector<Loaded> out;
    auto rv = bible_readers::read_bible_file(folder() / "rv1909.zefania.zip");
    if (!rv) return out;
    out.push_back({"RV1909", "Reina-Valera 1909", "es", *rv});
    if (count == 1) return out;
    for (const char* code : {"RV1909B", "RV1909C"}) out.push_back({code, std::string("Reina-Valera 1909 ") + code, "es", *rv});
    if (auto oeb = bible_readers::read_bible_file(folder() / "eng-us-oeb.osis.xml"))
        out.push_back({"OEB", "Open English Bible", "en", std::move(*oeb)});
    if (auto chr = bible_readers::read_bible_file(folder() / "chr-cherokee.usfx.xml"))
        out.push_back({"CHR", "Cherokee", "chr", std::move(*chr)});
    return out;
}

bool store(db::Connection& conn, const Loaded& t) {
    bible_repo::ImportedTranslation row{t.code, t.name, t.language, std::nullopt,
                                        std::string(bible::format_info(t.bible.format).stored),
                                        bible::import_books(t.bible, t.language), &t.bible.verses};
    return bible_repo::replace_translation(conn, row, nullptr).has_value();
}

// The library of 1 or 5 translations, built once in a temporary folder removed at exit; null
// when the Bible files are absent.
Library* library(int translations) {
    static Libraries libraries;
    if (auto it = libraries.by_count.find(translations); it != libraries.by_count.end()) return &it->second;
    auto loaded = load_translations(translations);
    if (loaded.size() != static_cast<std::size_t>(translations)) return nullptr;
    std::filesystem::create_directories(libraries.dir);
    auto path = libraries.dir / ("library-" + std::to_string(translations) + ".db");
    Library lib;
    lib.main = std::move(*db::open_database(path));
    for (const auto& t : loaded)
        if (!store(lib.main, t)) return nullptr;
    (void)lib.main.exec("PRAGMA optimize; PRAGMA wal_checkpoint(TRUNCATE);");
    lib.read = std::move(*db::open_read_connection(path));
    return &libraries.by_count.emplace(translations, std::move(lib)).first->second;
}

std::size_t result_size(const db::DbResult<bible::BibleSearchResult>& result) {
    if (!result) return 0;
    if (const auto* text = std::get_if<bible::TextSearch>(&*result)) return text->hits.size();
    return std::get<bible::ReferenceSearch>(*result).verses.size();
}

const char* kSearches[] = {
    "de", "Señor", "y", "Dios", "Nabucodonosor", "Melchîsedec", "a", "e", "s",
    "Porque de tal manera amó Dios al mundo que ha dado á su Hijo",
};

void BM_VerseSearch(benchmark::State& state) {
    auto* lib = library(static_cast<int>(state.range(0)));
    if (!lib) return state.SkipWithError("Bible test files absent");
    const char* input = kSearches[state.range(1)];
    state.SetLabel(input);
    std::size_t hits = 0;
    timed(state, [&] { hits = result_size(bible_repo::search_verses(lib->read, input, "RV1909", 50)); });
    state.counters["hits"] = static_cast<double>(hits);
}

const char* kReferences[] = {"Juan 3:16", "1 Co 13:4-7", "Salmo 23", "Gn 1:1; 2:4", "Salmos 1-150"};

void BM_ReferenceLookup(benchmark::State& state) {
    auto* lib = library(static_cast<int>(state.range(0)));
    if (!lib) return state.SkipWithError("Bible test files absent");
    const char* input = kReferences[state.range(1)];
    state.SetLabel(input);
    std::size_t verses = 0;
    timed(state, [&] { verses = result_size(bible_repo::search_verses(lib->read, input, "RV1909", 50)); });
    state.counters["verses"] = static_cast<double>(verses);
}

// The whole of Psalms built into slides of two verses, alone and beside a second translation.
void BM_PsalmsPassage(benchmark::State& state) {
    auto* lib = library(static_cast<int>(state.range(0)));
    if (!lib) return state.SkipWithError("Bible test files absent");
    bible::ScriptureRequest request{"RV1909", std::nullopt, 19, {{1, std::nullopt, 150, std::nullopt}}, bible::SliceVerses{2}};
    if (state.range(0) == 5) request.secondary = "RV1909B";
    state.SetLabel(request.secondary ? "Salmos 1-150, parallel" : "Salmos 1-150");
    std::size_t slides = 0;
    timed(state, [&] { slides = passage_slicer::build_passage(lib->read, request)->slides.size(); });
    state.counters["slides"] = static_cast<double>(slides);
}

// A whole translation imported into a new library: read, written, index merged.
const char* kImports[][2] = {{"rv1909.zefania.zip", "RV1909"}, {"eng-us-oeb.osis.xml", "OEB"}};

void BM_ImportBible(benchmark::State& state) {
    auto [file, code] = kImports[state.range(0)];
    auto path = folder() / file;
    if (!std::filesystem::exists(path)) return state.SkipWithError("Bible test files absent");
    state.SetLabel(file);
    auto dir = std::filesystem::temp_directory_path() / ("orlenta-bible-import-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::size_t verses = 0;
    int round = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        AppState app;
        **app.db.lock() = std::move(*db::open_database(dir / ("library-" + std::to_string(round++) + ".db")));
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        auto report = bible_import::run_bible_import(app, path, {code, code, "", std::nullopt}, nullptr);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!report) return state.SkipWithError(display_app_error(report.error()).c_str());
        verses = report->verses;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    state.counters["p95_ms"] = bench::p95_ms(ms);
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["verses"] = static_cast<double>(verses);
}

// Reading alone: the file into verses, nothing written.
void BM_ReadBibleFile(benchmark::State& state) {
    auto path = folder() / kImports[state.range(0)][0];
    if (!std::filesystem::exists(path)) return state.SkipWithError("Bible test files absent");
    state.SetLabel(kImports[state.range(0)][0]);
    std::size_t verses = 0;
    timed(state, [&] { verses = bible_readers::read_bible_file(path)->verses.size(); });
    state.counters["verses"] = static_cast<double>(verses);
}

void search_args(benchmark::internal::Benchmark* b) {
    for (int translations : {1, 5})
        for (int i = 0; i < static_cast<int>(std::size(kSearches)); ++i) b->Args({translations, i});
}
void reference_args(benchmark::internal::Benchmark* b) {
    for (int translations : {1, 5})
        for (int i = 0; i < static_cast<int>(std::size(kReferences)); ++i) b->Args({translations, i});
}

BENCHMARK(BM_VerseSearch)->Apply(search_args)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReferenceLookup)->Apply(reference_args)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadBibleFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ImportBible)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PsalmsPassage)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
}  // namespace orlenta
