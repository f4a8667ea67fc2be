/*
 * Gives a window its background colour through a small style sheet of its own, and turns the
 * configured drawing mode into the web engine's acceleration policy.
 */
#include "shell/window_style.hpp"

#include <cstdio>

#include "shell/gobject_ptr.hpp"

namespace orlenta::shell {

void paint_window_background(GtkWidget* window, Rgb colour) {
    // With two hex digits per channel the rule is 32 characters long, so it fits with its
    // terminator.
    char css[64];
    std::snprintf(css, sizeof css, "* { background-color: #%02x%02x%02x; }", colour.r, colour.g, colour.b);
    auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
    // The style context keeps its own reference to the provider, so releasing ours on return is
    // fine.
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void set_view_rendering(WebKitSettings* settings, Compositing compositing, const std::function<bool()>& gl_in_software) {
    bool composite = compositing == Compositing::Always || (compositing == Compositing::Automatic && !gl_in_software());
    webkit_settings_set_hardware_acceleration_policy(
        settings, composite ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace orlenta::shell
