#pragma once
// Window attributes for AppHandle::create_window.
// FIXME: minimal stand-in; the compiled-in configuration replaces this file.
#include <array>
#include <cstdint>
#include <string>

namespace orlenta {

struct WindowConfig {
    std::string label;
    std::string url;  // page under the app scheme, e.g. "index.html?window=about"
    std::string title;
    double width = 800, height = 600;  // inner size, logical pixels
    bool resizable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool center = false;
    bool visible = true;
    bool focus = true;
    std::array<std::uint8_t, 4> background_color{255, 255, 255, 255};  // RGBA
};

}  // namespace orlenta
