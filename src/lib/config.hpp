#pragma once
// Window attributes for AppHandle::create_window.
// FIXME: minimal stand-in with the fields open_about sets; the compiled-in configuration replaces this file.
#include <optional>
#include <string>

namespace orlenta {

struct Rgb {
    unsigned char r = 0, g = 0, b = 0;
};

// A window as the shell creates it. Sizes are logical pixels.
struct WindowConfig {
    std::string label;
    std::string url = "index.html";  // relative to orlenta://app/
    std::string title = "Orlenta";
    int width = 800;
    int height = 600;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool focus = true;
    bool visible = true;
    std::optional<Rgb> background;
};

}  // namespace orlenta
