#include "shell/gl_probe.hpp"

#include <glib.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace orlenta::shell {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Read as Mesa reads it.
bool forced_on(std::string_view value) {
    auto v = lower(value);
    return v == "1" || v == "true" || v == "y" || v == "yes";
}

// Without windows, as the web engine's own GL runs: Mesa's surfaceless platform picks the GPU's
// render node, or software when there is none; elsewhere the default display.
EGLDisplay offscreen_display() {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (client && std::string_view(client).find("EGL_MESA_platform_surfaceless") != std::string_view::npos) {
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) return display;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

bool gl_in_software(const GlFacts& facts) {
    if (!facts.display || forced_on(facts.always_software)) return true;
    auto asked = facts.renderer ? facts.renderer() : std::nullopt;
    if (!asked) return true;
    auto renderer = lower(*asked);
    static constexpr std::array<std::string_view, 6> kSoftware = {"llvmpipe", "softpipe", "swrast", "software", "swiftshader", "basic render"};
    return std::ranges::any_of(kSoftware, [&](std::string_view name) { return renderer.find(name) != std::string::npos; });
}

std::optional<std::string> query_gl_renderer() {
    EGLDisplay display = offscreen_display();
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return std::nullopt;
    // The display stays initialised: EGL keeps one per platform and native display, so the web
    // engine in this process may hold the same one, and terminating it would take the engine's too.
    std::optional<std::string> renderer;
    const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    const EGLint surface_attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(display, config_attributes, &config, 1, &count) && count == 1) {
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
        EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes);
        if (context != EGL_NO_CONTEXT && surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
            // Core GL entry points come from eglGetProcAddress too (EGL 1.5); no GL library to link.
            using GetString = const unsigned char* (*)(unsigned);
            constexpr unsigned kGlRenderer = 0x1F01;
            if (auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString")))
                if (const unsigned char* name = get_string(kGlRenderer)) renderer = reinterpret_cast<const char*>(name);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    }
    eglReleaseThread();
    return renderer;
}

std::optional<std::string> query_gl_renderer_apart() {
    gchar* argv[] = {const_cast<gchar*>("/proc/self/exe"), const_cast<gchar*>(kGlProbeSwitch), nullptr};
    gchar* out = nullptr;
    gint status = 0;
    if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out, nullptr, &status, nullptr))
        return std::nullopt;
    std::optional<std::string> renderer;
    if (g_spawn_check_wait_status(status, nullptr) && out && *out) renderer = out;
    g_free(out);
    return renderer;
}

}  // namespace orlenta::shell
