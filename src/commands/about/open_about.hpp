#pragma once
#include "lib/app_error.hpp"
#include "lib/app_handle.hpp"
#include "lib/config.hpp"

namespace orlenta::commands::about {

inline constexpr const char* kAboutLabel = "about";

WindowConfig about_window_config();

// Brings the about window forward, or creates it. The menu calls it directly.
AppResult<void> open_about(AppHandle& app);

}  // namespace orlenta::commands::about
