#pragma once
// What the program sees of the desktop shell. The GTK implementation lives in src/shell;
// tests use fakes. Every call may come from any thread.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.hpp"
#include "base/json.hpp"

namespace orlenta {

struct AppState;
struct WindowConfig;  // core/config.hpp

struct MonitorInfo {
    std::optional<std::string> name;  // the monitor's model; none when the platform gives none
    int x = 0, y = 0;  // position in physical pixels
    int width = 0, height = 0;  // physical pixels
    double scale_factor = 1.0;
    bool primary = false;
};

// Close asks the window to go and returns at once; Destroy removes it before returning, so its
// label is free again.
enum class WindowCommand { Show, Hide, Focus, Raise, Maximize, Close, Destroy, FullscreenOn, FullscreenOff };

class AppHandle {
public:
    virtual ~AppHandle() = default;

    virtual AppState& state() = 0;
    virtual std::filesystem::path data_dir() = 0;
    virtual std::filesystem::path log_dir() = 0;

    // Sends an event to every web view.
    virtual void emit(std::string_view event, const Json& payload) = 0;
    virtual void exit(int code) = 0;
    virtual void relaunch() = 0;

    virtual std::vector<std::string> window_labels() = 0;
    virtual AppResult<void> create_window(const WindowConfig& config) = 0;
    virtual AppResult<void> window_command(std::string_view label, WindowCommand command) = 0;
    // Logical pixels. FullscreenOn afterwards fills the monitor that holds the window. A shell
    // stand-in that does not place windows refuses.
    virtual AppResult<void> move_window(std::string_view, int, int) { return placement_refused(); }
    virtual AppResult<void> resize_window(std::string_view, int, int) { return placement_refused(); }
    virtual AppResult<std::vector<MonitorInfo>> monitors() = 0;

    // The desktop's default handler for a URI (a web link, or a folder as file://). Never a shell.
    virtual AppResult<void> open_uri(std::string_view uri) = 0;

private:
    static AppResult<void> placement_refused() {
        return std::unexpected(AppError::framework("window placement not supported"));
    }
};

}  // namespace orlenta
