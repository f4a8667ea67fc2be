#pragma once
// What the program does when its windows come and go.
#include <functional>
#include <string>
#include <string_view>

#include "core/app_handle.hpp"
#include "core/app_state.hpp"

namespace orlenta::displays {

enum class WindowEventKind { Destroyed, Other };

// Main window gone: close the projection windows and end the program with code 0. An output
// window gone: drop its entry from `outputs`. The splash gone before boot finished: end the
// program too. Everything else is ignored.
// What closing the splash does; start-up hands boot's rule down here before any window opens.
void set_splash_closed_hook(std::function<void(AppHandle&)> hook);

void handle_window_event(AppHandle& app, std::string_view label, WindowEventKind event);

void forget_output_window(AppState& state, std::string_view label);

// Destroys every output and identify window; failures are skipped.
void close_projection_windows(AppHandle& app);

}  // namespace orlenta::displays
