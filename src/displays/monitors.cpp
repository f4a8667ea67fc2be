/*
 * Turns the platform's monitor list into entries with distinct keys for repeated names, and turns
 * those keys into window labels. Each query lists the monitors again and runs the result through
 * monitor_entries, so an index and its key come from the same listing. Output windows are found by
 * hashing an entry's key into a label, which lets display_rows tell from the window labels alone
 * whether an output is open. No state is kept here.
 */
#include "displays/monitors.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "domain/lyrics.hpp"

namespace orlenta::displays {

std::string display_name(const MonitorInfo& monitor, std::size_t index) {
    return monitor.name ? *monitor.name : "Pantalla " + std::to_string(index + 1);
}

std::vector<MonitorEntry> monitor_entries(const std::vector<MonitorInfo>& monitors) {
    std::vector<MonitorEntry> entries;
    // Counts how often each display name has come up so far. Two monitors named "A" followed by
    // one named "B" get the keys "A", "A#2" and "B", so listing order decides which twin carries
    // the suffix.
    std::map<std::string, unsigned> seen;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i];
        auto name = display_name(m, i);
        unsigned count = ++seen[name];
        auto key = count == 1 ? name : name + "#" + std::to_string(count);
        // A negative size is raised to 0 before the cast, since it would otherwise wrap to a huge
        // unsigned value.
        entries.push_back({std::move(key), std::move(name), m.scale_factor, m.x, m.y,
                           static_cast<std::uint32_t>(std::max(m.width, 0)),
                           static_cast<std::uint32_t>(std::max(m.height, 0))});
    }
    return entries;
}

std::optional<std::string> primary_name(const std::vector<MonitorInfo>& monitors) {
    auto primary = std::ranges::find_if(monitors, [](const MonitorInfo& m) { return m.primary; });
    if (primary == monitors.end()) return std::nullopt;
    return primary->name;
}

AppResult<std::vector<MonitorEntry>> list_monitor_entries(AppHandle& app) {
    auto monitors = ORLENTA_TRY(app.monitors());
    return monitor_entries(monitors);
}

AppResult<MonitorEntry> monitor_at(AppHandle& app, std::uint64_t index) {
    auto entries = ORLENTA_TRY(list_monitor_entries(app));
    if (index >= entries.size()) return std::unexpected(AppError::message("monitor " + std::to_string(index) + " no encontrado"));
    return entries[index];
}

int logical_pixels(double physical, double scale_factor) {
    // Written as a negated comparison so that NaN also falls back to 1. For example, 2880 physical
    // pixels at scale 1.5 give 1920.
    if (!(scale_factor > 0)) scale_factor = 1.0;
    return static_cast<int>(std::lround(physical / scale_factor));
}

// Hashing gives a label of fixed length and plain characters whatever the key holds, and the same
// key gives the same label, so openings, look-ups and rows agree without a stored table.
std::string output_label(std::string_view key) { return "output-" + lyrics::hex16(lyrics::fnv1a_64(key)); }

Json display_rows(const std::vector<MonitorInfo>& monitors, const std::vector<std::string>& window_labels) {
    auto primary = primary_name(monitors);
    Json rows = Json::array();
    auto entries = monitor_entries(monitors);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        Json row = Json::object();
        row["index"] = static_cast<std::uint64_t>(i);
        row["key"] = entry.key;
        row["name"] = entry.name;
        row["width"] = entry.width;
        row["height"] = entry.height;
        row["scaleFactor"] = entry.scale_factor;
        row["isPrimary"] = primary && entry.name == *primary;
        row["outputOpen"] = std::ranges::find(window_labels, output_label(entry.key)) != window_labels.end();
        rows.push_back(std::move(row));
    }
    return rows;
}

AppResult<Json> list_displays(AppHandle& app) {
    auto monitors = ORLENTA_TRY(app.monitors());
    return display_rows(monitors, app.window_labels());
}

}  // namespace orlenta::displays
