#pragma once
// A monitor as the display code names it: its key, display name and geometry in physical pixels.
#include <cstdint>
#include <string>

namespace orlenta {

struct MonitorEntry {
    std::string key;   // stays the same across listings while the monitors of that name do
    std::string name;  // the display name
    double scale_factor = 1.0;
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
};

}  // namespace orlenta
