#pragma once
#include "base/app_error.hpp"
#include "core/app_handle.hpp"
#include "core/config.hpp"

namespace orlenta::commands::about {

inline constexpr const char* kAboutLabel = "about";

WindowConfig about_window_config();

// Brings the about window forward, or creates it. The menu calls it directly.
AppResult<void> open_about(AppHandle& app);

}  // namespace orlenta::commands::about
