#pragma once
// One window of the shell with its web view. Main thread only.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gobject_ptr.hpp"

namespace orlenta::shell {

class ShellApp;

struct WindowEntry {
    ShellApp* app = nullptr;
    std::string label;
    std::string url;  // the page, below the app origin
    std::uint64_t serial = 0;  // tells a reopened window from the one that had its label
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    GObjectPtr<WebKitUserContentManager> content;
    std::string token;  // known only to the top frame's start-up script
    std::set<std::string, std::less<>> listened;  // events the page listens for
    GdkWindowState state = GdkWindowState(0);
    std::optional<GdkPoint> placed;  // the last position asked for, logical pixels
    bool fills_monitor = false;      // full screen on the monitor under `placed`
    bool hidden_off_monitor = false; // hidden by the shell while that monitor is gone
    // The last button press on the view: where a window drag starts.
    guint press_button = 1;
    gint press_x = 0, press_y = 0;
    guint32 press_time = GDK_CURRENT_TIME;
};

inline void toggle_maximized(WindowEntry& entry) {
    if (entry.state & GDK_WINDOW_STATE_MAXIMIZED) {
        gtk_window_unmaximize(entry.window);
    } else {
        gtk_window_maximize(entry.window);
    }
}

// The "ipc" script message handler of every view; `data` is the view's WindowEntry.
gboolean on_ipc_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer data);

inline constexpr const char* kCloseRequestedEvent = "window://close-requested";

}  // namespace orlenta::shell
