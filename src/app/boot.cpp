/*
 * Takes the application from its splash to its main window: it applies a staged restore, opens and
 * warms the song library, puts a main and a read connection into the app state and lists the
 * monitors. Progress goes to the caller's channel as JSON events that end in "ready" or "failed".
 * One mutex lets a single run work at a time, and a completed flag turns later calls into an
 * immediate success, while a failed run can be tried again. A restore that fails does not stop the
 * start; its text waits until the console takes it.
 */
#include "app/boot.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/log.hpp"
#include "base/panic.hpp"
#include "core/app_state.hpp"
#include "db/database.hpp"
#include "db/schema.hpp"
#include "db/song_queries.hpp"
#include "services/media_upkeep.hpp"
#include "services/restore.hpp"

namespace orlenta {
namespace fs = std::filesystem;
namespace {

std::mutex g_run_mutex;  // one run at a time
// Atomic because boot, boot_completed and boot_splash_closed read it without the run mutex.
std::atomic<bool> g_completed{false};
std::mutex g_pauses_mutex;
BootPauses g_pauses;
// What this start has to tell the operator once the console is up (a restore that failed).
std::mutex g_notice_mutex;
std::optional<std::string> g_notice;

void keep_notice(std::string text) {
    std::lock_guard lock(g_notice_mutex);
    g_notice = std::move(text);
}

// Returns a copy, so that the lock is not held during the sleep that follows.
BootPauses pauses() {
    std::lock_guard lock(g_pauses_mutex);
    return g_pauses;
}

void pause(std::chrono::milliseconds duration) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

// Blocking work that throws fails the run like a failed task, with the panic logged.
AppError failed_task(const char* what) {
    log_panic(source_location_text(), std::string(what));
    return AppError::message(std::string("la tarea en segundo plano falló: ") + what);
}

// The connection is moved into the upkeep and comes back from it, or an error does instead.
// Standard exceptions from either step become an AppError, so run has one kind of failure to
// handle.
AppResult<db::Connection> open_library(const fs::path& db_path, const fs::path& media_dir) {
    try {
        auto opened = db::open_database(db_path);
        if (!opened) return std::unexpected(opened.error());
        return media_files::run_media_upkeep(std::move(*opened), media_dir);
    } catch (const std::exception& e) {
        return std::unexpected(failed_task(e.what()));
    }
}

// One small full-text query so that the console's first search finds the index in the cache.
AppResult<void> warm_search_index(db::Connection& conn) {
    // The hits are thrown away; only an error matters, and it fails the run.
    if (auto hits = song_repo::search_songs(conn, "a", 1); !hits) return std::unexpected(db::to_app_error(hits.error()));
    return {};
}

// Must come before the library is opened. There are three outcomes: true means a restore was
// applied, false means there was nothing to do and stays silent, and an error is logged and kept
// as a notice while the start goes on.
void apply_staged_restore(const fs::path& data_dir, Channel& channel) {
    auto applied = backup::apply_pending_restore(data_dir);
    if (applied && *applied) {
        report_boot_progress(channel, 20, "Restaurando respaldo…");
    } else if (!applied) {
        auto reason = format_backup_error(applied.error());
        log::error("orlenta_lib", "no se pudo aplicar la restauración pendiente: " + log::escape_controls(reason));
        std::error_code ec;
        // Deleting the staged folder keeps the next start from trying the same failed restore
        // again. An error in the deletion is ignored.
        fs::remove_all(data_dir / "restore-pending", ec);
        keep_notice("No se pudo restaurar el respaldo (" + reason +
                    "). Orlenta sigue usando la biblioteca anterior, sin cambios.");
    }
}

AppResult<void> store_connections(AppState& state, db::Connection main, db::Connection read) {
    {
        // The scope frees the first lock before the second is taken, so the two are never held
        // together here.
        auto guard = lock_state(state.db);
        if (!guard) return std::unexpected(guard.error());
        **guard = std::move(main);
    }
    auto guard = lock_state(state.read_db);
    if (!guard) return std::unexpected(guard.error());
    **guard = std::move(read);
    return {};
}

// Everything up to the monitor list; any failure ends the run.
AppResult<std::vector<BootMonitor>> run(AppHandle& app, Channel& channel) {
    report_boot_progress(channel, 10, "Preparando espacio de trabajo…");
    fs::path data_dir = app.data_dir();
    std::error_code ec;
    // An existing folder is no error here, so ec is set only when the folder cannot be had.
    fs::create_directories(data_dir, ec);
    if (ec) return std::unexpected(AppError::message(ec.message()));
    apply_staged_restore(data_dir, channel);

    report_boot_progress(channel, 30, "Abriendo biblioteca de canciones…");
    fs::path db_path = data_dir / "orlenta.db";
    auto main = open_library(db_path, data_dir / "media");
    if (!main) return std::unexpected(main.error());

    report_boot_progress(channel, 55, "Calentando índices de búsqueda FTS5…");
    if (auto warm = warm_search_index(*main); !warm) return std::unexpected(warm.error());
    // Opened only once the main connection has been through the upkeep and the first search.
    auto read = db::open_read_connection(db_path);
    if (!read) return std::unexpected(db::open_failure(read.error()));
    if (auto stored = store_connections(app.state(), std::move(*main), std::move(*read)); !stored)
        return std::unexpected(stored.error());

    report_boot_progress(channel, 75, "Detectando pantallas de salida…");
    auto monitors = list_boot_monitors(app);
    if (!monitors) return monitors;
    report_boot_progress(channel, 92, "Inicializando motor de render…");
    pause(pauses().before_ready);
    return monitors;
}

bool has_window(AppHandle& app, std::string_view label) {
    auto labels = app.window_labels();
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// Main maximised, shown and focused, then the splash closed; the requests are not waited for.
AppResult<void> show_main_window(AppHandle& app) {
    if (has_window(app, "main")) {
        // Maximised before it is shown, so that it first appears at full size. A failed command
        // returns at once and leaves the splash open; a window that does not exist is passed over.
        for (auto command : {WindowCommand::Maximize, WindowCommand::Show, WindowCommand::Focus}) {
            if (auto done = app.window_command("main", command); !done) return done;
        }
    }
    if (has_window(app, "splashscreen")) return app.window_command("splashscreen", WindowCommand::Close);
    return {};
}

}  // namespace

// The first pass finds the name of the primary monitor and the second builds the list, flagging by
// that name. The index is the position in the system's list.
AppResult<std::vector<BootMonitor>> list_boot_monitors(AppHandle& app) {
    auto found = app.monitors();
    if (!found) return std::unexpected(found.error());
    std::optional<std::string> primary_name;
    for (const auto& m : *found)
        if (m.primary) primary_name = m.name;  // none when the primary monitor has no name
    std::vector<BootMonitor> out;
    for (std::size_t i = 0; i < found->size(); ++i) {
        const auto& m = (*found)[i];
        // A monitor without a name is numbered from 1, so index 1 becomes "Pantalla 2". Negative
        // sizes are raised to 0 first, as the unsigned cast would turn -1 into 4,294,967,295.
        BootMonitor monitor{i, m.name ? *m.name : "Pantalla " + std::to_string(i + 1),
                            static_cast<std::uint32_t>(std::max(m.width, 0)),
                            static_cast<std::uint32_t>(std::max(m.height, 0)), m.scale_factor, false};
        monitor.is_primary = primary_name && monitor.name == *primary_name;
        out.push_back(std::move(monitor));
    }
    return out;
}

Json boot_monitor_json(const BootMonitor& monitor) {
    Json json = Json::object();
    json["index"] = monitor.index;
    json["name"] = monitor.name;
    json["width"] = monitor.width;
    json["height"] = monitor.height;
    json["scaleFactor"] = monitor.scale_factor;
    json["isPrimary"] = monitor.is_primary;
    return json;
}

void set_boot_pauses(BootPauses value) {
    std::lock_guard lock(g_pauses_mutex);
    g_pauses = value;
}

// A standard exception while sending counts as not sent. The callers here drop the result, so a
// splash that no longer listens does not fail the start.
bool send_boot_event(Channel& channel, const Json& event) {
    try {
        return channel.send(compact(event));
    } catch (const std::exception&) {
        return false;
    }
}

void report_boot_progress(Channel& channel, std::uint8_t percent, std::string_view message) {
    Json event = Json::object();
    event["stage"] = "progress";
    event["percent"] = percent;
    event["message"] = std::string(message);
    (void)send_boot_event(channel, event);
}

// The flag is checked twice: first without the lock, for calls after a finished start, and again
// under it, for calls that waited. Both return success without sending events or touching the
// windows.
AppResult<void> boot(AppHandle& app, const ChannelPtr& channel) {
    if (g_completed) return {};
    {
        std::lock_guard run_lock(g_run_mutex);
        if (g_completed) return {};  // a run finished while this call waited
        auto monitors = run(app, *channel);
        if (!monitors) {
            Json failed = Json::object();
            failed["stage"] = "failed";
            failed["message"] = display_app_error(monitors.error());
            (void)send_boot_event(*channel, failed);
            return std::unexpected(monitors.error());
        }
        // Set before "ready" is sent and the splash is closed, because boot_splash_closed ends the
        // application while this is still false.
        g_completed = true;
        report_boot_progress(*channel, 100, "Listo");
        Json ready = Json::object();
        ready["stage"] = "ready";
        ready["monitors"] = Json::array();
        for (const auto& m : *monitors) ready["monitors"].push_back(boot_monitor_json(m));
        ready["schemaVersion"] = static_cast<std::uint64_t>(db::kSchemaVersion);
        (void)send_boot_event(*channel, ready);
    }
    // Outside the run lock, so that a waiting call can return during the pause and the window
    // commands.
    pause(pauses().before_windows);
    return show_main_window(app);
}

void register_boot_command(CommandTable& table) {
    table.add("boot", Runs::Task, [](Call& c) -> CallResult {
        ORLENTA_ARG(channel, c.channel("onEvent"));
        return to_result(boot(c.app(), channel));
    });
    // The console asks once it is up: it may mount after the splash's ready event.
    table.add("take_boot_notice", Runs::Main, [](Call&) -> CallResult {
        auto notice = take_boot_notice();
        return notice ? Json(*notice) : Json(nullptr);
    });
}

bool boot_completed() { return g_completed; }

std::optional<std::string> take_boot_notice() {
    std::lock_guard lock(g_notice_mutex);
    // The exchange empties the notice as it is read, so it is handed over once and later calls get
    // nothing.
    return std::exchange(g_notice, std::nullopt);
}

void boot_splash_closed(AppHandle& app) {
    // Closing the splash before the start is complete ends the application with code 0. Afterwards
    // it is the normal change to the main window.
    if (!g_completed) app.exit(0);
}

// Clears the flag and the notice, so that boot runs in full again; the pauses stay as they were
// set.
void reset_boot_for_tests() {
    g_completed = false;
    (void)take_boot_notice();
}

}  // namespace orlenta
