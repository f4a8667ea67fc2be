/*
 * Covers how a window looks and draws: its background colour, the WebKit acceleration policy
 * chosen for it, and the detection of software GL. The functions that decide take a callback for
 * the GL question, so the tests feed in fixed answers and also record whether the question was
 * asked. The background test needs a display, while the last test queries the machine's own driver
 * and skips when there is no context.
 */
#include <gtest/gtest.h>

#include "shell/window_style.hpp"

#include "shell/gl_probe.hpp"
#include "shell/gobject_ptr.hpp"

namespace orlenta::shell {
namespace {

TEST(WindowStyle, TheWindowsOwnBackgroundIsThePagesColourFromTheStart) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    paint_window_background(window, Rgb{0x09, 0x09, 0x0B});
    GdkRGBA* colour = nullptr;
    // The colour is read back from the computed style, so the window need not be shown; GTK
    // allocates the result, which is why it is freed below.
    gtk_style_context_get(gtk_widget_get_style_context(window), GTK_STATE_FLAG_NORMAL, "background-color", &colour, nullptr);
    ASSERT_NE(colour, nullptr);
    // Channels are fractions of 1, so 0x0B is stored as 11/255. Adding 0.5 before the cast rounds
    // to 11, where truncation could turn 10.999 into 10.
    EXPECT_EQ(static_cast<int>(colour->red * 255 + 0.5), 0x09);
    EXPECT_EQ(static_cast<int>(colour->green * 255 + 0.5), 0x09);
    EXPECT_EQ(static_cast<int>(colour->blue * 255 + 0.5), 0x0B);
    EXPECT_EQ(colour->alpha, 1.0);
    gdk_rgba_free(colour);
    gtk_widget_destroy(window);
}

// Always and Never settle the policy without running the callback, even where its answer would
// point the other way. Automatic asks exactly once and turns acceleration off for software GL.
TEST(WindowStyle, TheWindowsCompositingDecidesTheDrawingPolicy) {
    const struct {
        Compositing compositing;
        bool software_gl;
        WebKitHardwareAccelerationPolicy policy;
        int asked;  // how often GL was asked about
    } cases[] = {{Compositing::Always, true, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS, 0},
                 {Compositing::Never, false, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, 0},
                 {Compositing::Automatic, false, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS, 1},
                 {Compositing::Automatic, true, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, 1}};
    for (const auto& c : cases) {
        auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
        int asked = 0;
        set_view_rendering(settings.get(), c.compositing, [&] {
            ++asked;
            return c.software_gl;
        });
        EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(settings.get()), c.policy)
            << static_cast<int>(c.compositing) << " software " << c.software_gl;
        EXPECT_EQ(asked, c.asked) << static_cast<int>(c.compositing);
    }
}

TEST(WindowStyle, SoftwareGlIsNamedByItsRendererOrForced) {
    const std::string intel = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
    // The AMD row contains "LLVM 15.0.6" yet counts as hardware, so a match on LLVM alone would be
    // too broad. The forced rows use the Intel name to show that "1" and "TRUE" win without
    // asking, while "0" forces nothing. Without a display the answer is software, again without
    // asking.
    const struct {
        bool display;
        const char* forced;
        std::optional<std::string> renderer;
        bool software;
        bool asked;  // whether GL had to be asked
    } cases[] = {
        {true, "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, true},
        {true, "", "softpipe", true, true},
        {true, "", "Software Rasterizer", true, true},
        {true, "", "Google SwiftShader", true, true},
        {true, "", "D3D12 (Microsoft Basic Render Driver)", true, true},
        {true, "", intel, false, true},
        {true, "", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false, true},
        {true, "", "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false, true},
        {true, "", std::nullopt, true, true},  // no context to be had: the engine has no GPU either
        {true, "1", intel, true, false},
        {true, "TRUE", intel, true, false},
        {true, "0", intel, false, true},
        {false, "", intel, true, false},
    };
    for (const auto& c : cases) {
        bool asked = false;
        GlFacts facts{.display = c.display, .always_software = c.forced, .renderer = [&] {
                          asked = true;
                          return c.renderer;
                      }};
        EXPECT_EQ(gl_in_software(facts), c.software) << c.renderer.value_or("(none)") << " forced '" << c.forced << "'";
        EXPECT_EQ(asked, c.asked) << c.renderer.value_or("(none)") << " forced '" << c.forced << "'";
    }
}

TEST(WindowStyle, TheProbeNamesThisMachinesRenderer) {
    auto renderer = query_gl_renderer();
    if (!renderer) GTEST_SKIP() << "no EGL context on this machine";
    EXPECT_FALSE(renderer->empty());
    // Asking twice works: the first probe leaves no context current behind it.
    EXPECT_EQ(query_gl_renderer(), renderer);
}

}  // namespace
}  // namespace orlenta::shell
