#pragma once
// Whether GL on this machine runs on a GPU or in software, which decides how costly the web
// engine's compositing is.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orlenta::shell {

// What the decision reads.
struct GlFacts {
    bool display = false;         // a display to draw on
    std::string always_software;  // LIBGL_ALWAYS_SOFTWARE as set; empty when unset
    // GL_RENDERER of a context made to ask, none when none could be made; asked only when the
    // facts above leave the answer open.
    std::function<std::optional<std::string>()> renderer;
};

// True when GL draws in software: no display, software forced, no context to be had, or a
// software rasterizer's name (llvmpipe, softpipe, swrast and the like).
bool gl_in_software(const GlFacts& facts);

// The program's switch that answers `query_gl_renderer` on standard output and ends.
inline constexpr const char* kGlProbeSwitch = "--gl-renderer";

// GL_RENDERER asked of the program started again with `kGlProbeSwitch`, so that no GL state of the
// question stays in this process beside the web engine's own; none when it gives no answer.
std::optional<std::string> query_gl_renderer_apart();

// GL_RENDERER of a small GLES context on an off-screen EGL display; none when EGL gives none.
// Takes a few hundred milliseconds on software GL: run it off the main thread.
std::optional<std::string> query_gl_renderer();

}  // namespace orlenta::shell
