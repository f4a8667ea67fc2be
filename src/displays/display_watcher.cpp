#include "displays/display_watcher.hpp"

#include <chrono>
#include <thread>

namespace orlenta::displays {

bool same_monitors(const std::vector<MonitorInfo>& a, const std::vector<MonitorInfo>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i], &y = b[i];
        if (x.name != y.name || x.x != y.x || x.y != y.y || x.width != y.width || x.height != y.height ||
            x.scale_factor != y.scale_factor || x.primary != y.primary)
            return false;
    }
    return true;
}

void spawn_display_watcher(std::shared_ptr<AppHandle> app) {
    std::thread([app = std::move(app)] {
        auto previous = app->monitors();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            auto current = app->monitors();
            if (!current) continue;
            if (previous && !same_monitors(*previous, *current)) app->emit("displays://changed", nullptr);
            previous = std::move(current);
        }
    }).detach();
}

}  // namespace orlenta::displays
