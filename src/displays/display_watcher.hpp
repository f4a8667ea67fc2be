#pragma once
// Lists the monitors every 2 s and tells every window when the list changed.
#include <memory>
#include <vector>

#include "core/app_handle.hpp"

namespace orlenta::displays {

void spawn_display_watcher(std::shared_ptr<AppHandle> app);

bool same_monitors(const std::vector<MonitorInfo>& a, const std::vector<MonitorInfo>& b);

}  // namespace orlenta::displays
