#pragma once
// Placing windows on monitors: full screen on the monitor that holds a window, moving and
// resizing fixed-size windows, and a page without a pointer. Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orlenta::shell {

struct WindowEntry;

// Moves the window and remembers where: the window manager may not have moved it yet when
// full screen is asked for next.
void move_window_logical(WindowEntry& entry, int x, int y);

// Full screen on the monitor under the window's last requested position (else its current
// one); the window manager is told which monitor, so it does not pick the focused one.
void fullscreen_where_placed(WindowEntry& entry);

// A window full screen on a monitor that has gone is hidden at once, before the window manager
// can move it onto another monitor (the console's); the display code then decides what to do
// with it. When its monitor is back before that, it is shown there again.
void follow_monitors(WindowEntry& entry);

// A window that is not resizable keeps its web view's size request as its size: both change.
void resize_window_logical(WindowEntry& entry, int width, int height);

// The pointer is hidden over the whole page, whatever the page's own style says.
void hide_pointer(WebKitUserContentManager* content);

}  // namespace orlenta::shell
