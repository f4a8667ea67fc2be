/*
 * Reads a library completely, then writes its songs in chunks, taking the main connection anew for
 * each chunk. One report is passed by reference down to the single song, and every item ends in it
 * exactly once, as imported, duplicate or failure, so after a full run the three add up to the
 * total. Trouble with one song is recorded there and the run goes on, while a transaction or
 * savepoint error ends it. Chunks committed before such an error stay stored.
 */
#include "services/import_engine/import_run.hpp"

#include <span>
#include <thread>

#include "db/song_import_repo.hpp"
#include "db/song_repo.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/import_engine/source_files.hpp"

namespace orlenta::import_engine {
namespace {

using Clock = std::chrono::steady_clock;

AppError sqlite_failure(const db::SqliteError& e) { return AppError::import({ImportError::Kind::Sqlite, e.message}); }

// One song inside its savepoint; an insertion error is the song's failure, a savepoint error
// ends the chunk.
AppResult<void> store_song(db::Connection& conn, const NewSong& song, SongImportReport& report) {
    auto savepoint = db::Savepoint::open(conn);
    if (!savepoint) return std::unexpected(sqlite_failure(savepoint.error()));
    auto inserted = song_repo::insert_song(conn, song);
    if (!inserted) {
        // Undoes whatever the failed insertion had already written, so the chunk's transaction can
        // go on with the next song.
        if (auto r = savepoint->roll_back(); !r) return std::unexpected(sqlite_failure(r.error()));
        report.failures.push_back({song.title, inserted.error().message});
        return {};
    }
    if (auto r = savepoint->release(); !r) return std::unexpected(sqlite_failure(r.error()));
    // A song that already existed is a success too: its savepoint is released and only the counter
    // differs.
    ++(inserted->existed ? report.duplicates : report.imported);
    return {};
}

AppResult<void> store_chunk(db::Connection& conn, std::span<const ImportItem> chunk, SongImportReport& report) {
    auto transaction = db::Transaction::begin(conn);
    if (!transaction) return std::unexpected(sqlite_failure(transaction.error()));
    for (const auto& item : chunk) {
        // Songs the reader could not read take their place among the failures here, so the failure
        // list follows the library's order.
        if (const auto* failure = std::get_if<ImportFailure>(&item)) {
            report.failures.push_back(*failure);
            continue;
        }
        ORLENTA_TRY(store_song(conn, std::get<NewSong>(item), report));
    }
    if (auto r = transaction->commit(); !r) return std::unexpected(sqlite_failure(r.error()));
    return {};
}

// Runs after the last chunk is committed, so an error here fails the run but leaves the songs in
// the library. The log row keeps only the number of failures, not their texts.
AppResult<void> finish_run(db::Connection& conn, const SongImportReport& report, const std::filesystem::path& path) {
    song_import_repo::ImportLogRow row{report.source, lossy_utf8(path.string()), static_cast<std::int64_t>(report.imported),
                                       static_cast<std::int64_t>(report.duplicates),
                                       static_cast<std::int64_t>(report.failures.size())};
    if (auto r = song_import_repo::insert_import_log(conn, row); !r) return std::unexpected(sqlite_failure(r.error()));
    if (auto r = song_import_repo::optimize_indexes(conn); !r) return std::unexpected(sqlite_failure(r.error()));
    return {};
}

}  // namespace

AppResult<SongImportReport> run_song_import(AppState& state, const std::filesystem::path& path,
                                            const ImportRunHooks& hooks) {
    auto reader = open_library(path);
    if (!reader) return std::unexpected(AppError::import(reader.error()));
    // The main connection is not taken while the library is opened and read, so a slow or broken
    // source does not block other commands, and a read error leaves nothing written.
    auto items = (*reader)->read();
    if (!items) return std::unexpected(AppError::import(items.error()));
    return store_items(state, (*reader)->source(), path, std::move(*items), hooks);
}

AppResult<SongImportReport> store_items(AppState& state, SongSource source, const std::filesystem::path& path,
                                        std::vector<ImportItem> items, const ImportRunHooks& hooks) {
    SongImportReport report{source, items.size(), 0, 0, {}};
    std::span<const ImportItem> rest(items);
    // With 60 items the chunks hold 25, 25 and 10, and progress reports 25, 50 and 60 of 60. An
    // empty library skips the loop but still gets its log row.
    while (!rest.empty()) {
        auto chunk = rest.first(std::min(rest.size(), kImportChunkSize));
        rest = rest.subspan(chunk.size());
        Clock::duration held{};
        ORLENTA_TRY(with_main_connection(state, [&](db::Connection& conn) {
            // The clock starts once the connection is held, so the time spent waiting for it is
            // not counted.
            auto locked_at = Clock::now();
            auto stored = store_chunk(conn, chunk, report);
            held = Clock::now() - locked_at;
            return stored;
        }));
        if (hooks.on_lock_released) hooks.on_lock_released(held);
        // std::mutex lets the releasing thread take it straight back; step aside so that a
        // command waiting for the library gets it between chunks.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (hooks.on_progress) hooks.on_progress(items.size() - rest.size(), items.size());
    }
    Clock::duration held{};
    ORLENTA_TRY(with_main_connection(state, [&](db::Connection& conn) {
        auto locked_at = Clock::now();
        auto finished = finish_run(conn, report, path);
        held = Clock::now() - locked_at;
        return finished;
    }));
    if (hooks.on_lock_released) hooks.on_lock_released(held);
    return report;
}

}  // namespace orlenta::import_engine
