#pragma once
// Follows the monitors by listing them every 2 s. An output whose monitor changed geometry is
// placed on it again; one whose monitor key is gone is destroyed and reported with
// "displays://output-lost"; "displays://changed" follows every change after the first listing.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_handle.hpp"
#include "core/app_state.hpp"
#include "displays/clock.hpp"
#include "domain/monitor_entry.hpp"

namespace orlenta::displays {

inline constexpr auto kWatchPeriod = std::chrono::seconds(2);

// Same length and, position by position, same key, name, position, size and scale factor.
bool same_entries(const std::vector<MonitorEntry>& a, const std::vector<MonitorEntry>& b);

// What one poll does to one output, in ascending label order.
struct OutputAction {
    enum class Kind { Move, Loss };
    Kind kind;
    std::string label;
    MonitorEntry monitor;  // Move: the monitor's new entry; Loss: the output's stored entry
};

struct WatchPlan {
    bool changed = false;  // false: nothing to do, no event
    std::string log_line;  // "cambio de pantallas: Pantalla 1 1920x1080, …"
    std::vector<OutputAction> actions;
};

// Compares the listing with the last one and replaces it. The first listing only sets the
// baseline. Outputs are matched by monitor key, never by position in the list.
WatchPlan plan_poll(std::optional<std::vector<MonitorEntry>>& last, const std::vector<MonitorEntry>& listing,
                    const std::map<std::string, OpenOutput>& outputs);

void carry_out(AppHandle& app, const WatchPlan& plan);

// One poll: list, compare, act. A failed listing changes nothing.
void poll_displays(AppHandle& app, std::optional<std::vector<MonitorEntry>>& last);

// Polls every 2 s after the previous poll's work, until the clock says stop (never, for the
// program's clock).
void watch_displays(AppHandle& app, Clock& clock);

void spawn_display_watcher(std::shared_ptr<AppHandle> app);

}  // namespace orlenta::displays
