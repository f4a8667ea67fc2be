#include <gtest/gtest.h>

#include "shell/window_style.hpp"

#include "shell/gobject_ptr.hpp"

namespace orlenta::shell {
namespace {

TEST(WindowStyle, TheWindowsOwnBackgroundIsThePagesColourFromTheStart) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    paint_window_background(window, Rgb{0x09, 0x09, 0x0B});
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(window), GTK_STATE_FLAG_NORMAL, "background-color", &colour, nullptr);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(static_cast<int>(colour->red * 255 + 0.5), 0x09);
    EXPECT_EQ(static_cast<int>(colour->green * 255 + 0.5), 0x09);
    EXPECT_EQ(static_cast<int>(colour->blue * 255 + 0.5), 0x0B);
    EXPECT_EQ(colour->alpha, 1.0);
    gdk_rgba_free(colour);
    gtk_widget_destroy(window);
}

TEST(WindowStyle, OnlyTheConsoleDrawsWithoutCompositing) {
    const struct {
        const char* label;
        WebKitHardwareAccelerationPolicy policy;
    } cases[] = {{"main", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER},
                 {"output-1", WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS},
                 {"about", WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS}};
    for (const auto& c : cases) {
        auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
        WindowConfig config;
        config.label = c.label;
        set_view_rendering(settings.get(), config);
        EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(settings.get()), c.policy) << c.label;
    }
}

}  // namespace
}  // namespace orlenta::shell
