/*
 * Polls the monitor list and keeps output windows in step with it. Each round, poll_displays takes
 * a listing and a copy of the open outputs, plan_poll compares them with the previous listing and
 * decides without touching any window, and carry_out moves or closes windows and emits events. The
 * previous listing is owned by the watch_displays loop and passed down by reference, so a change
 * is planned once, in the round that first sees it.
 */
#include "displays/display_watcher.hpp"

#include "base/panic.hpp"
#include "base/executor.hpp"
#include "base/log.hpp"
#include "displays/monitors.hpp"
#include "displays/output_windows.hpp"
#include "displays/window_events.hpp"

namespace orlenta::displays {
namespace {

// The scale is part of the comparison because window positions and sizes are computed from it.
bool same_geometry(const MonitorEntry& a, const MonitorEntry& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.scale_factor == b.scale_factor;
}

// Two monitors give, for example, "cambio de pantallas: A 1920x1080, B 1280x720".
std::string describe(const std::vector<MonitorEntry>& listing) {
    std::string line = "cambio de pantallas: ";
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const auto& m = listing[i];
        if (i) line += ", ";
        line += m.name + " " + std::to_string(m.width) + "x" + std::to_string(m.height);
    }
    return line;
}

// Full screen off, place, size, full screen on; the first failure ends the requests.
void place_again(AppHandle& app, const std::string& label, const MonitorEntry& m) {
    if (!app.window_command(label, WindowCommand::FullscreenOff)) return;
    if (!app.move_window(label, logical_pixels(m.x, m.scale_factor), logical_pixels(m.y, m.scale_factor))) return;
    if (!app.resize_window(label, logical_pixels(m.width, m.scale_factor), logical_pixels(m.height, m.scale_factor))) return;
    (void)app.window_command(label, WindowCommand::FullscreenOn);
}

void move_output(AppHandle& app, const OutputAction& action) {
    // The window requests are made before the outputs are locked, so the lock is not held during
    // them.
    if (has_window(app, action.label)) place_again(app, action.label, action.monitor);
    auto outputs = app.state().outputs.lock();
    if (!outputs) return;
    // Looked up again because the plan was made from a copy and the output may have been removed
    // since.
    auto it = (*outputs)->find(action.label);
    if (it == (*outputs)->end()) return;
    // Records the new geometry even if the window is gone or a request failed. With the old values
    // left in place, the next change of monitors would plan this move again.
    it->second.scale_factor = action.monitor.scale_factor;
    it->second.x = action.monitor.x;
    it->second.y = action.monitor.y;
    it->second.width = action.monitor.width;
    it->second.height = action.monitor.height;
}

void lose_output(AppHandle& app, const OutputAction& action) {
    if (has_window(app, action.label)) (void)app.window_command(action.label, WindowCommand::Destroy);
    forget_output_window(app.state(), action.label);
    // The name comes from the output's own record, since the monitor is no longer in the listing.
    app.emit("displays://output-lost", Json(action.monitor.name));
}

// A copy lets planning run without the lock. If the lock cannot be had, the result is empty and no
// window is moved or closed in that round.
std::map<std::string, OpenOutput> copy_outputs(AppState& state) {
    auto outputs = state.outputs.lock();
    if (!outputs) return {};
    return {(*outputs)->begin(), (*outputs)->end()};
}

}  // namespace

// Compares position by position, so the same monitors in another order count as a change.
bool same_entries(const std::vector<MonitorEntry>& a, const std::vector<MonitorEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].name != b[i].name || !same_geometry(a[i], b[i])) return false;
    return true;
}

WatchPlan plan_poll(std::optional<std::vector<MonitorEntry>>& last, const std::vector<MonitorEntry>& listing,
                    const std::map<std::string, OpenOutput>& outputs) {
    WatchPlan plan;
    if (last && same_entries(*last, listing)) return plan;
    // The first listing has nothing to be compared with; it is stored and reported as no change.
    bool baseline = !last;
    last = listing;
    if (baseline) return plan;
    plan.changed = true;
    plan.log_line = describe(listing);
    // std::map keeps the labels in ascending byte order.
    for (const auto& [label, output] : outputs) {
        // Monitors are matched by key, so one that is merely renamed is neither lost nor moved.
        auto found = std::ranges::find(listing, output.key, &MonitorEntry::key);
        if (found == listing.end()) {
            plan.actions.push_back({OutputAction::Kind::Loss, label, output});
        } else if (!same_geometry(*found, output)) {
            // A move carries the monitor's new geometry, a loss the output's last known one. If an
            // output was recorded at 1920 wide and its key is now listed at 2560, this plans a
            // Move to 2560.
            plan.actions.push_back({OutputAction::Kind::Move, label, *found});
        }
    }
    return plan;
}

void carry_out(AppHandle& app, const WatchPlan& plan) {
    if (!plan.changed) return;
    log::info("orlenta_lib::displays", plan.log_line);
    for (const auto& action : plan.actions) {
        if (action.kind == OutputAction::Kind::Move) {
            move_output(app, action);
        } else {
            lose_output(app, action);
        }
    }
    // Sent after the windows have been handled, so listeners that query the outputs then find them
    // updated.
    app.emit("displays://changed", nullptr);
}

void poll_displays(AppHandle& app, std::optional<std::vector<MonitorEntry>>& last) {
    auto listing = list_monitor_entries(app);
    // A failed listing leaves `last` as it was; treating it as an empty list would close every
    // output window.
    if (!listing) return;
    auto plan = plan_poll(last, *listing, copy_outputs(app.state()));
    carry_out(app, plan);
}

void watch_displays(AppHandle& app, Clock& clock) {
    std::optional<std::vector<MonitorEntry>> last;
    // Sleeps before the first poll too, so the baseline is taken one period after the start. The
    // deadline is counted from the end of the previous round, so a slow poll delays the next one
    // instead of causing a burst.
    while (clock.sleep_until(clock.now() + kWatchPeriod))
        run_guarded([&] { poll_displays(app, last); }, source_location_text());
}

void spawn_display_watcher(std::shared_ptr<AppHandle> app) {
    // The captured shared_ptr keeps the AppHandle alive while the thread uses it; with the steady
    // clock the loop has no end of its own.
    spawn_detached([app = std::move(app)] { watch_displays(*app, steady_clock()); });
}

}  // namespace orlenta::displays
