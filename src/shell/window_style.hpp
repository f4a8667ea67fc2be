#pragma once
// How a window looks before its page paints.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/config.hpp"

namespace orlenta::shell {

// Paints the window's own background in the colour of its page, so that its first frames, before
// the web view has painted, are not the GTK theme's light grey.
void paint_window_background(GtkWidget* window, Rgb colour);

// The console ("main") draws without compositing: its once-a-second footer clock then repaints a
// few pixels in software instead of having the whole window redrawn by GL, which costs a full core
// share on software GL. The output windows keep compositing for their transitions and video.
void set_view_rendering(WebKitSettings* settings, const WindowConfig& config);

}  // namespace orlenta::shell
