#pragma once
// The one application state object: the two library connections and the open output windows.
#include <optional>
#include <string>
#include <unordered_map>

#include "base/locked.hpp"
#include "db/sqlite.hpp"
#include "domain/monitor_entry.hpp"

namespace orlenta {

// One open output window: the monitor it was opened for, copied whole. The display watcher
// updates the geometry when the monitor moves; key and name stay.
using OpenOutput = MonitorEntry;

struct AppState {
    Locked<std::optional<db::Connection>> db;
    Locked<std::optional<db::Connection>> read_db;
    Locked<std::unordered_map<std::string, OpenOutput>> outputs;
};

// Takes one of AppState's locks: the held lock, or the poisoned-lock error.
template <class T>
auto lock_state(Locked<T>& field) {
    return field.lock();
}

// Runs work on the main connection: poisoned lock or no connection fail first.
template <class Work>
auto with_main_connection(AppState& state, Work&& work) -> decltype(work(std::declval<db::Connection&>())) {
    auto guard = lock_state(state.db);
    if (!guard) return std::unexpected(guard.error());
    if (!**guard) return std::unexpected(AppError::db_not_ready());
    return work(***guard);
}

// Query commands: the read-only connection when it is open, else the main one. Never both locks.
template <class Work>
auto with_read_connection(AppState& state, Work&& work) -> decltype(work(std::declval<db::Connection&>())) {
    {
        auto guard = lock_state(state.read_db);
        if (!guard) return std::unexpected(guard.error());
        if (**guard) return work(***guard);
    }
    return with_main_connection(state, std::forward<Work>(work));
}

// Closes both connections at the end of the program, the read-only one first, so that the main
// connection is the last one and checkpoints the write-ahead log into the library. A poisoned
// lock is left as it is.
inline void close_connections(AppState& state) {
    if (auto guard = lock_state(state.read_db)) (*guard)->reset();
    if (auto guard = lock_state(state.db)) (*guard)->reset();
}

}  // namespace orlenta
