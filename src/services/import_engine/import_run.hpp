#pragma once
// One song library import: read the whole library, then store it in chunks of 25 songs, each
// chunk one transaction under the main connection's lock and each song its own savepoint, so
// other commands get the library between chunks and one bad song costs only itself.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/app_state.hpp"
#include "services/import_engine/import_engine.hpp"

namespace orlenta::import_engine {

inline constexpr std::size_t kImportChunkSize = 25;

struct ImportRunHooks {
    // After each stored chunk, once the lock is released.
    std::function<void(std::uint64_t done, std::uint64_t total)> on_progress;
    // How long each hold of the lock lasted: one per chunk, then one for the log row and the index
    // upkeep at the end (for measurements).
    std::function<void(std::chrono::steady_clock::duration held)> on_lock_released;
};

// open_library, read, then store_items.
AppResult<SongImportReport> run_song_import(AppState& state, const std::filesystem::path& path,
                                            const ImportRunHooks& hooks = {});

// Stores what a reader returned and writes the log row and the index upkeep at the end.
AppResult<SongImportReport> store_items(AppState& state, SongSource source, const std::filesystem::path& path,
                                        std::vector<ImportItem> items, const ImportRunHooks& hooks = {});

}  // namespace orlenta::import_engine
