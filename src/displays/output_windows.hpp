#pragma once
// The full-screen output window of a monitor and its short-lived identify overlay.
#include <cstdint>
#include <memory>
#include <string>

#include "base/app_error.hpp"
#include "core/app_handle.hpp"
#include "core/config.hpp"
#include "displays/clock.hpp"
#include "domain/monitor_entry.hpp"

namespace orlenta::displays {

inline constexpr auto kIdentifyLifetime = std::chrono::milliseconds(2500);

WindowConfig output_window_config(const MonitorEntry& monitor);
WindowConfig identify_window_config(const MonitorEntry& monitor, std::uint64_t index);

// Opens the monitor's output window and records it in `outputs`; when it is open already it is
// only raised, never focused. Gives the window's label.
AppResult<std::string> open_output(AppHandle& app, std::uint64_t index);

// Asks the monitor's output window to close, when it has one.
AppResult<void> close_output(AppHandle& app, std::uint64_t index);

// Shows the monitor's number over it for 2.5 s. An identify window still shown for that monitor
// is removed first, so a second click never finds its label taken. The closing wait runs
// through `spawn`; the app must outlive it.
AppResult<void> identify_display(std::shared_ptr<AppHandle> app, std::uint64_t index, Spawn spawn = spawn_detached,
                                 Clock& clock = steady_clock());

// Waits 2.5 s, then closes the identify window it was started for, unless a newer one has
// taken the label since.
void identify_auto_close(AppHandle& app, const std::string& label, std::uint64_t generation, Clock& clock);

bool has_window(AppHandle& app, const std::string& label);

}  // namespace orlenta::displays
