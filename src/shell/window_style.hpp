#pragma once
// How a window looks before its page paints, and how its page is drawn.
#include <functional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/config.hpp"

namespace orlenta::shell {

// Paints the window's own background in the colour of its page, so that its first frames, before
// the web view has painted, are not the GTK theme's light grey.
void paint_window_background(GtkWidget* window, Rgb colour);

// The web engine's drawing policy for the window: composited or not, as its configuration says.
// For Compositing::Automatic, `gl_in_software` is asked (and only then): no compositing on software GL.
void set_view_rendering(WebKitSettings* settings, Compositing compositing, const std::function<bool()>& gl_in_software);

}  // namespace orlenta::shell
