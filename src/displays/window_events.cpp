/*
 * Reacts to destroyed windows by label: an output window loses its entry in the shared outputs
 * map, the main window takes the projection windows and the program with it, and the splash runs a
 * hook set beforehand. Other events and labels pass without effect.
 */
#include "displays/window_events.hpp"

#include <utility>

namespace orlenta::displays {
namespace {

// The function-local static is built on first use, so the hook exists whenever it is set or read.
std::function<void(AppHandle&)>& splash_closed_hook() {
    static std::function<void(AppHandle&)> hook;
    return hook;
}

}  // namespace

void set_splash_closed_hook(std::function<void(AppHandle&)> hook) { splash_closed_hook() = std::move(hook); }

void forget_output_window(AppState& state, std::string_view label) {
    auto outputs = state.outputs.lock();
    if (!outputs) return;
    (*outputs)->erase(std::string(label));
}

void close_projection_windows(AppHandle& app) {
    for (const auto& label : app.window_labels())
        if (label.starts_with("output-") || label.starts_with("identify-"))
            (void)app.window_command(label, WindowCommand::Destroy);
}

void handle_window_event(AppHandle& app, std::string_view label, WindowEventKind event) {
    if (event != WindowEventKind::Destroyed) return;
    if (label.starts_with("output-")) {
        forget_output_window(app.state(), label);
    } else if (label == "main") {
        close_projection_windows(app);
        app.exit(0);
    } else if (label == "splashscreen") {
        // An empty hook is skipped, because calling an empty std::function throws.
        if (auto& hook = splash_closed_hook()) hook(app);
    }
}

}  // namespace orlenta::displays
