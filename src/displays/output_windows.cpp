#include "displays/output_windows.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "core/app_state.hpp"
#include "displays/monitors.hpp"

namespace orlenta::displays {
namespace {

// Held from the look-up of a label to the creation of its window, so two openings of one
// monitor cannot both find the label free.
std::mutex g_openings;
// Identify windows by label: how many have been created, so an old closing wait can tell that
// the window it was started for is gone.
std::map<std::string, std::uint64_t> g_identify_generations;

void place(WindowConfig& config, const MonitorEntry& monitor) {
    config.x = logical_pixels(monitor.x, monitor.scale_factor);
    config.y = logical_pixels(monitor.y, monitor.scale_factor);
    config.width = logical_pixels(monitor.width, monitor.scale_factor);
    config.height = logical_pixels(monitor.height, monitor.scale_factor);
    config.resizable = false;
    config.maximizable = false;
    config.minimizable = false;
    config.decorations = false;
    config.always_on_top = true;
    config.skip_taskbar = true;
}

void record_output(AppHandle& app, const std::string& label, const MonitorEntry& monitor) {
    auto outputs = app.state().outputs.lock();
    if (!outputs) return;  // a poisoned map: the window is open all the same
    (**outputs)[label] = monitor;
}

}  // namespace

bool has_window(AppHandle& app, const std::string& label) {
    auto labels = app.window_labels();
    return std::ranges::find(labels, label) != labels.end();
}

WindowConfig output_window_config(const MonitorEntry& monitor) {
    WindowConfig config;
    config.label = output_label(monitor.key);
    config.url = "index.html?window=output";
    config.title = "Orlenta — Salida";
    place(config, monitor);
    config.fullscreen = true;
    config.hide_cursor = true;
    config.background = Rgb{0, 0, 0};
    // A video composited by software GL costs several cores; drawn without compositing, a fraction.
    config.compositing = Compositing::Automatic;
    // The keyboard stays with the console: its shortcuts drive the output.
    config.focus = false;
    config.accept_focus = false;
    return config;
}

WindowConfig identify_window_config(const MonitorEntry& monitor, std::uint64_t index) {
    WindowConfig config;
    config.label = "identify-" + std::to_string(index);
    config.url = "index.html?window=identify&n=" + std::to_string(index + 1);
    config.title = "Orlenta — Identificar";
    place(config, monitor);
    config.transparent = true;
    config.focus = false;
    config.accept_focus = false;
    return config;
}

AppResult<std::string> open_output(AppHandle& app, std::uint64_t index) {
    auto monitor = ORLENTA_TRY(monitor_at(app, index));
    auto config = output_window_config(monitor);
    std::lock_guard lock(g_openings);
    if (has_window(app, config.label)) {
        ORLENTA_TRY(app.window_command(config.label, WindowCommand::Raise));
        return config.label;
    }
    ORLENTA_TRY(app.create_window(config));
    record_output(app, config.label, monitor);
    return config.label;
}

AppResult<void> close_output(AppHandle& app, std::uint64_t index) {
    auto monitor = ORLENTA_TRY(monitor_at(app, index));
    auto label = output_label(monitor.key);
    if (has_window(app, label)) ORLENTA_TRY(app.window_command(label, WindowCommand::Close));
    return {};
}

AppResult<void> identify_display(std::shared_ptr<AppHandle> app, std::uint64_t index, Spawn spawn, Clock& clock) {
    auto monitor = ORLENTA_TRY(monitor_at(*app, index));
    auto config = identify_window_config(monitor, index);
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(g_openings);
        if (has_window(*app, config.label)) (void)app->window_command(config.label, WindowCommand::Destroy);
        ORLENTA_TRY(app->create_window(config));
        generation = ++g_identify_generations[config.label];
    }
    spawn([app, label = config.label, generation, &clock] { identify_auto_close(*app, label, generation, clock); });
    return {};
}

void identify_auto_close(AppHandle& app, const std::string& label, std::uint64_t generation, Clock& clock) {
    clock.sleep_until(clock.now() + kIdentifyLifetime);
    std::lock_guard lock(g_openings);
    if (g_identify_generations[label] != generation) return;
    (void)app.window_command(label, WindowCommand::Close);
}

}  // namespace orlenta::displays
