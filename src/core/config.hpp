#pragma once
// Everything the shell needs before the first window exists: package information, the two start
// windows, the content security policy, the asset scope, the updater settings and the grants.
#include <optional>
#include <string>
#include <vector>

#include "core/permissions.hpp"

namespace orlenta {

struct PackageInfo {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string description;
    std::string authors;
};

struct Rgb {
    unsigned char r = 0, g = 0, b = 0;
};

// How a window's page is drawn: through the web engine's GL compositor, or without it (the page
// repaints only what changed, in software). Software GL (no GPU) makes compositing costly: the
// whole window is redrawn on the CPU for every change.
enum class Compositing {
    Always,
    Never,
    Automatic,  // composited where GL runs on a GPU, not where it runs in software
};

// A window as the shell creates it. Sizes are logical pixels.
struct WindowConfig {
    std::string label;
    std::string url = "index.html";  // relative to orlenta://app/
    std::string title = "Orlenta";
    int width = 800;
    int height = 600;
    std::optional<int> min_width, min_height;
    std::optional<int> x, y;  // logical position; centred or left to the desktop when absent
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool focus = true;         // focused when first shown
    bool accept_focus = true;  // false: never takes the keyboard from the other windows
    Compositing compositing = Compositing::Always;
    bool visible = true;
    bool drag_drop = true;  // file drops caught by the shell
    std::optional<Rgb> background;
    // Full screen on the monitor at this position of the shell's monitor list.
    std::optional<std::size_t> fullscreen_monitor;
    // Full screen on the monitor that holds the window's position (x, y).
    bool fullscreen = false;
    bool hide_cursor = false;
};

// A folder pattern of the asset scope: "$APPDATA/**" and the like.
enum class AssetBase { AppData, Video, Picture, Document };

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;        // base64 of the two-line minisign public-key text
    std::string install_mode;  // "passive"
};

struct AppContext {
    PackageInfo package;
    std::vector<WindowConfig> windows;  // created in this order when the loop starts
    std::string csp;
    std::vector<AssetBase> asset_scope;
    UpdaterConfig updater;
    Grants grants;
};

namespace config {

inline constexpr const char* kProductName = "Orlenta";
inline constexpr const char* kVersion = ORLENTA_VERSION;
inline constexpr const char* kIdentifier = "com.tamrisk.orlenta";
// The two link bases that the program itself opens (menu, about window, allowed links).
inline constexpr const char* kProductWebsite = "https://orlenta.tamrisk.com";
inline constexpr const char* kSourceCodePage = "https://github.com/tamrisk/orlenta";
inline constexpr const char* kUpdateEndpoint = "https://orlenta.tamrisk.com/latest.json";
// Base64 of the two-line minisign public-key text that update packages are signed with.
inline constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTdCMjYyNDhDMTdCNTVBMwpSV1NqVlh2QlNHS3k1K2xwL1hXVHJz"
    "azBxTXdGQnZ4TFJ1TDVOTURpVjAraHZZTjhuSUlnTVFDawo=";

std::string content_security_policy(bool debug_build);

}  // namespace config

// Assembles the configuration; runs on the configuration thread.
AppContext generate_context();

}  // namespace orlenta
