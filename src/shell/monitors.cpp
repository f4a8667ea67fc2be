/*
 * Reads the monitors from GDK afresh on each call, so a later list shows monitors plugged in or
 * removed since, and turns one monitor's record into the JSON object that describes it.
 */
#include "shell/monitors.hpp"

#include <gtk/gtk.h>

namespace orlenta::shell {
namespace {

class GdkMonitorSource : public MonitorSource {
public:
    std::vector<MonitorInfo> list() override {
        std::vector<MonitorInfo> out;
        GdkDisplay* display = gdk_display_get_default();
        if (!display) return out;
        // Null when the display names no primary monitor; then no entry is marked as primary.
        GdkMonitor* primary = gdk_display_get_primary_monitor(display);
        int count = gdk_display_get_n_monitors(display);
        for (int i = 0; i < count; ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            if (!monitor) continue;
            GdkRectangle geometry;
            gdk_monitor_get_geometry(monitor, &geometry);
            int scale = gdk_monitor_get_scale_factor(monitor);
            const char* model = gdk_monitor_get_model(monitor);
            // GDK reports geometry in logical pixels. With scale 2, a monitor at x 1920 that
            // measures 1920 by 1080 is listed at x 3840 with 3840 by 2160.
            out.push_back(MonitorInfo{
                model ? std::optional<std::string>(model) : std::nullopt,
                geometry.x * scale,
                geometry.y * scale,
                geometry.width * scale,
                geometry.height * scale,
                static_cast<double>(scale),
                monitor == primary,
            });
        }
        return out;
    }
};

}  // namespace

std::unique_ptr<MonitorSource> make_gdk_monitor_source() { return std::make_unique<GdkMonitorSource>(); }

Json monitor_json(const MonitorInfo& monitor) {
    Json json = Json::object();
    // The key stays present without a model name, holding null.
    json["name"] = monitor.name ? Json(*monitor.name) : Json(nullptr);
    json["position"] = {{"x", monitor.x}, {"y", monitor.y}};
    json["size"] = {{"width", monitor.width}, {"height", monitor.height}};
    json["scaleFactor"] = monitor.scale_factor;
    json["isPrimary"] = monitor.primary;
    return json;
}

}  // namespace orlenta::shell
