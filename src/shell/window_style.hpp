#pragma once
// How a window looks before its page paints.
#include <gtk/gtk.h>

#include "core/config.hpp"

namespace orlenta::shell {

// Paints the window's own background in the colour of its page, so that its first frames, before
// the web view has painted, are not the GTK theme's light grey.
void paint_window_background(GtkWidget* window, Rgb colour);

}  // namespace orlenta::shell
