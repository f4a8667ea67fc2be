#pragma once
// The connected monitors as the display code names them. Every call lists them afresh: an index
// only means something until the monitors change; a key stays while the monitors of that name
// stay the same.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.hpp"
#include "base/json.hpp"
#include "core/app_handle.hpp"
#include "domain/monitor_entry.hpp"

namespace orlenta::displays {

// The platform name, or "Pantalla {index + 1}" for a monitor without one.
std::string display_name(const MonitorInfo& monitor, std::size_t index);

// Names and keys in listing order: the k-th monitor (k from 2) with a display name already
// seen gets that name, "#" and k as its key.
std::vector<MonitorEntry> monitor_entries(const std::vector<MonitorInfo>& monitors);

// The platform name of the monitor flagged primary; none when there is none or it has no name.
std::optional<std::string> primary_name(const std::vector<MonitorInfo>& monitors);

AppResult<std::vector<MonitorEntry>> list_monitor_entries(AppHandle& app);

// The entry at that index of a fresh listing, or "monitor {index} no encontrado".
AppResult<MonitorEntry> monitor_at(AppHandle& app, std::uint64_t index);

// Physical pixels to logical ones; a scale factor that is not positive counts as 1.
int logical_pixels(double physical, double scale_factor);

// "output-" and the 16 lower-case hex digits of the key's FNV-1a 64 hash.
std::string output_label(std::string_view key);

// The rows of list_displays: {index, key, name, width, height, scaleFactor, isPrimary, outputOpen}.
Json display_rows(const std::vector<MonitorInfo>& monitors, const std::vector<std::string>& window_labels);
AppResult<Json> list_displays(AppHandle& app);

}  // namespace orlenta::displays
