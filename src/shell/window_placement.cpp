/*
 * Places, resizes and fills monitors with shell windows, and hides a window while the monitor it
 * should fill is gone. `placed` links the functions: move_window_logical records it,
 * fullscreen_where_placed picks the monitor from it, and follow_monitors checks whether a monitor
 * still covers it.
 */
#include "shell/window_placement.hpp"

#include "shell/window_entry.hpp"

namespace orlenta::shell {
namespace {

// Right and bottom edges are exclusive: a monitor at x 0 with width 1920 covers 1919, while 1920
// belongs to its right neighbour.
bool on_some_monitor(GdkDisplay* display, GdkPoint at) {
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        if (at.x >= area.x && at.x < area.x + area.width && at.y >= area.y && at.y < area.y + area.height) return true;
    }
    return false;
}

// GDK picks a nearby monitor when none contains the point, so this cannot replace on_some_monitor
// as a test of presence. Number 0 is the fallback when no pointer matches.
int monitor_number_at(GdkDisplay* display, int x, int y) {
    GdkMonitor* wanted = gdk_display_get_monitor_at_point(display, x, y);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        if (gdk_display_get_monitor(display, i) == wanted) return i;
    return 0;
}

}  // namespace

void move_window_logical(WindowEntry& entry, int x, int y) {
    entry.placed = GdkPoint{x, y};
    gtk_window_move(entry.window, x, y);
}

// Meant to be called when the monitors change; repeated calls without a change do nothing. Only a
// visible window is hidden and flagged, so one hidden for another reason stays hidden when the
// monitor returns.
void follow_monitors(WindowEntry& entry) {
    if (!entry.fills_monitor || !entry.placed) return;
    GtkWidget* widget = GTK_WIDGET(entry.window);
    bool present = on_some_monitor(gtk_widget_get_display(widget), *entry.placed);
    if (!present && !entry.hidden_off_monitor && gtk_widget_get_visible(widget)) {
        entry.hidden_off_monitor = true;
        gtk_widget_hide(widget);
    } else if (present && entry.hidden_off_monitor) {
        gtk_window_move(entry.window, entry.placed->x, entry.placed->y);
        fullscreen_where_placed(entry);  // shows it again
    }
}

void fullscreen_where_placed(WindowEntry& entry) {
    entry.fills_monitor = true;
    GtkWidget* widget = GTK_WIDGET(entry.window);
    // Placed again on purpose (the display code moves an output whose monitor changed): a
    // window hidden while its monitor was away is shown where it now belongs.
    if (entry.hidden_off_monitor) {
        entry.hidden_off_monitor = false;
        gtk_widget_show(widget);
    }
    // A window never placed through move_window_logical fills the monitor at its current position.
    GdkPoint at{};
    if (entry.placed) {
        at = *entry.placed;
    } else {
        gtk_window_get_position(entry.window, &at.x, &at.y);
    }
    gtk_window_fullscreen_on_monitor(entry.window, gtk_widget_get_screen(widget),
                                     monitor_number_at(gtk_widget_get_display(widget), at.x, at.y));
}

void resize_window_logical(WindowEntry& entry, int width, int height) {
    // GTK sizes a window that is not resizable by what its content requests, so the resize below
    // would have no effect alone.
    if (!gtk_window_get_resizable(entry.window)) gtk_widget_set_size_request(GTK_WIDGET(entry.view), width, height);
    gtk_window_resize(entry.window, width, height);
}

// A user-level rule marked !important wins over the page's own cursor styles. It covers the top
// frame only, and the manager keeps its own reference to the sheet.
void hide_pointer(WebKitUserContentManager* content) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new("*, *::before, *::after { cursor: none !important; }",
                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
}

}  // namespace orlenta::shell
