/*
 * Takes a list of files into the media store and sorts each into the report's added, duplicates or
 * failed list. Worker threads in StagingPool check, hash and prepare files without the database
 * lock, and leave a Staged result in the slot of the file's index. The calling thread takes the
 * slots in path order and settle inserts one file at a time under the lock, so report and progress
 * follow the input order however the workers finish. A Failed result doesn't stop the files after
 * it.
 */
#include "services/media_import.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <variant>

#include "base/fatal_signal.hpp"
#include "core/progress.hpp"
#include "db/media_repo.hpp"
#include "services/media_files.hpp"

namespace orlenta::media_files {
namespace fs = std::filesystem;
namespace {

using media::MediaRecord;

struct Failed {
    std::string reason;
};
struct AlreadyStored {
    MediaRecord record;
};
using Staged = std::variant<Failed, AlreadyStored, PreparedMedia>;

// Kind, hash, the shortcut lookup on the read-first connection, then placing the file. No lock
// is held while files are read or written.
Staged stage_file(AppState& state, const fs::path& path, const fs::path& media_dir) {
    // The system would read a path only up to a NUL byte: another file than the one named.
    if (path.native().find('\0') != std::string::npos) return Failed{"error de archivo: la ruta contiene un carácter nulo"};
    // The kind comes from the path alone, so an unsupported file is refused before any of it is
    // read.
    auto kind = media_kind_for_path(path);
    if (!kind) return Failed{media::kUnsupportedTypeText};
    auto hashed = hash_file(path);
    if (!hashed) return Failed{hashed.error().text()};
    auto existing = with_read_connection(state, [&](db::Connection& conn) -> AppResult<std::optional<MediaRecord>> {
        auto found = media_repo::find_duplicate_media(conn, hashed->content_hash, hashed->size_bytes);
        if (!found) return std::unexpected(db::to_app_error(found.error()));
        return std::move(*found);
    });
    if (!existing) return Failed{display_app_error(existing.error())};
    if (*existing) return AlreadyStored{std::move(**existing)};
    auto prepared = prepare_media_file(media_dir, path, std::nullopt, true, *kind, *hashed);
    if (!prepared) return Failed{prepared.error().text()};
    return std::move(*prepared);
}

// An exception leaving a thread's function ends the process, and a slot left empty would keep take
// waiting, so the exception becomes an ordinary Failed result.
Staged stage_guarded(AppState& state, const fs::path& path, const fs::path& media_dir) {
    try {
        return stage_file(state, path, media_dir);
    } catch (const std::exception& e) {
        return Failed{std::string("la tarea en segundo plano falló: ") + e.what()};
    }
}

void settle(AppState& state, Staged staged, const fs::path& path, const ImportOptions& options,
            media::MediaImportReport& report) {
    auto fail = [&](std::string reason) {
        report.failed.push_back({media::path_text(path.filename()), std::move(reason)});
    };
    if (auto* failed = std::get_if<Failed>(&staged)) return fail(std::move(failed->reason));
    if (auto* stored = std::get_if<AlreadyStored>(&staged)) return report.duplicates.push_back(std::move(stored->record));
    auto& prepared = std::get<PreparedMedia>(staged);
    auto guard = lock_state(state.db);
    // The prepared file has no row yet, so without the discard it would stay behind when the lock
    // fails or the database isn't open.
    if (!guard || !**guard) {
        discard_prepared_media(std::move(prepared));
        return fail(display_app_error(guard ? AppError::db_not_ready() : guard.error()));
    }
    auto outcome = media_repo::insert_media(***guard, std::move(prepared), options.folder_id);
    if (!outcome) return fail(outcome.error().text());
    // The lookup in stage_file holds no lock through to this insert, so two equal files in one
    // batch can both be staged as new; an outcome other than Inserted lands in duplicates.
    if (outcome->kind == media_repo::InsertOutcome::Kind::Inserted) report.added.push_back(std::move(outcome->record));
    else report.duplicates.push_back(std::move(outcome->record));
}

// Files staged by a few workers ahead of the serial settling; the window bounds how many
// prepared files (and decoded images) exist at once.
class StagingPool {
public:
    StagingPool(AppState& state, const std::vector<fs::path>& paths, const fs::path& media_dir, unsigned workers)
        : state_(state), paths_(paths), media_dir_(media_dir), results_(paths.size()), window_(workers * 2) {
        for (unsigned i = 0; i < workers; ++i)
            threads_.emplace_back([this] {
                log::ThreadSignalStack signal_stack;
                work();
            });
    }
    ~StagingPool() {
        {
            // Set under the mutex so that a worker between testing its condition and going to
            // sleep can't miss the wake-up. A worker in the middle of a file finishes it before
            // its join returns, so the loop over results_ below needs no lock.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto& t : threads_) t.join();
        // Anything staged but never taken is discarded so no copy outlives the call.
        for (auto& result : results_)
            if (result)
                if (auto* prepared = std::get_if<PreparedMedia>(&*result)) discard_prepared_media(std::move(*prepared));
    }

    // Waits until the slot is filled, then empties it. Call it once per index, in ascending order
    // from 0: a second call for an index would wait forever, and an index beyond the window isn't
    // claimed while earlier ones are untaken.
    Staged take(std::size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return results_[index].has_value(); });
        Staged staged = std::move(*results_[index]);
        results_[index].reset();
        taken_ = index + 1;
        changed_.notify_all();
        return staged;
    }

private:
    void work() {
        while (true) {
            std::size_t index;
            {
                std::unique_lock lock(mutex_);
                // With 4 workers window_ is 8: indexes 0 to 7 can be claimed at the start, and
                // index 8 has to wait until take(0) sets taken_ to 1.
                changed_.wait(lock, [&] { return stopping_ || next_ >= paths_.size() || next_ < taken_ + window_; });
                if (stopping_ || next_ >= paths_.size()) return;
                index = next_++;
            }
            Staged staged = stage_guarded(state_, paths_[index], media_dir_);
            {
                std::lock_guard lock(mutex_);
                results_[index] = std::move(staged);
            }
            changed_.notify_all();
        }
    }

    AppState& state_;
    const std::vector<fs::path>& paths_;
    const fs::path& media_dir_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Staged>> results_;
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    std::size_t window_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

media::MediaImportReport import_media_files(AppState& state, const std::vector<fs::path>& paths,
                                            const ImportOptions& options, Channel* progress, const fs::path& media_dir) {
    media::MediaImportReport report;
    if (paths.empty()) return report;
    // hardware_concurrency may return 0, hence the floor of 1. Three paths on eight cores then
    // give three workers, as more would find nothing to do.
    unsigned workers = options.workers ? options.workers : std::max(1u, std::thread::hardware_concurrency());
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, paths.size()));
    StagingPool pool(state, paths, media_dir, workers);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        settle(state, pool.take(i), paths[i], options, report);
        if (progress) report_progress(*progress, i + 1, paths.size());
    }
    return report;
}

}  // namespace orlenta::media_files
