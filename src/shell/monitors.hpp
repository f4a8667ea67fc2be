#pragma once
// The monitor list as the shell sees it. Tests feed their own source.
#include <memory>
#include <vector>

#include "core/app_handle.hpp"

namespace orlenta::shell {

class MonitorSource {
public:
    virtual ~MonitorSource() = default;
    // Main thread only for the GDK source.
    virtual std::vector<MonitorInfo> list() = 0;
};

// GDK's monitors: model name, geometry times scale factor, the display's primary monitor.
std::unique_ptr<MonitorSource> make_gdk_monitor_source();

Json monitor_json(const MonitorInfo& monitor);

}  // namespace orlenta::shell
