/*
 * Builds a new AppContext on each call of generate_context, from the header's constants and two
 * window builders, and keeps nothing between calls. A window builder sets the fields that matter
 * to it and leaves the rest at WindowConfig's defaults. The debug switch is fixed at build time
 * and changes only the policy here.
 */
#include "core/config.hpp"

namespace orlenta {
namespace config {

// Only connect-src varies, so it is built first; the other directives follow, each with its own
// leading semicolon. Kinds of content without a directive here, scripts among them, fall back to
// default-src.
std::string content_security_policy(bool debug_build) {
    std::string connect = "connect-src 'self' asset:";
    // The loopback web socket serves the UI's development server only.
    if (debug_build) connect += " ws://127.0.0.1:*";
    // The leading space keeps the first host apart from the source before it, in both builds.
    connect += " https://orlenta.tamrisk.com https://github.com https://objects.githubusercontent.com"
               " https://*.r2.cloudflarestorage.com https://descargas.tamrisk.com";
    return connect +
           "; default-src 'self' customprotocol: asset:"
           "; font-src 'self' data:"
           "; img-src 'self' asset: blob: data:"
           "; media-src 'self' asset: blob:"
           "; style-src 'self' 'unsafe-inline'";
}

}  // namespace config

namespace {

WindowConfig splash_window() {
    WindowConfig w;
    w.label = "splashscreen";
    w.url = "index.html?window=splash";
    w.title = config::kProductName;
    w.width = 520;
    w.height = 320;
    w.center = true;
    w.resizable = w.maximizable = w.minimizable = false;
    w.decorations = false;
    w.transparent = true;
    w.always_on_top = true;
    w.skip_taskbar = true;
    w.focus = true;
    w.visible = true;
    w.drag_drop = true;
    w.background = Rgb{0x0B, 0x0B, 0x0B};
    return w;
}

WindowConfig main_window() {
    WindowConfig w;
    w.label = "main";
    w.url = "index.html?window=main";
    w.title = config::kProductName;
    w.width = 1280;
    w.height = 800;
    w.min_width = 1024;
    w.min_height = 640;
    w.center = true;
    w.decorations = false;
    // Hidden and unfocused at creation, which leaves the splash window as the visible one.
    w.focus = false;
    w.visible = false;
    w.drag_drop = false;
    w.background = Rgb{0x09, 0x09, 0x0B};
    // Its once-a-second footer clock then repaints a few pixels instead of having the whole
    // window redrawn by GL, which costs a full core share on software GL.
    w.compositing = Compositing::Never;
    return w;
}

#ifdef ORLENTA_DEBUG
constexpr bool kDebugBuild = true;
#else
constexpr bool kDebugBuild = false;
#endif

}  // namespace

AppContext generate_context() {
    AppContext context;
    // Filled by position: the five members are all strings, so two swapped lines would still
    // compile.
    context.package = {
        config::kProductName,
        config::kVersion,
        config::kIdentifier,
        "Orlenta \u2014 proyecci\u00f3n eclesi\u00e1stica de alto rendimiento, offline-first",
        "Tamrisk <soporte@tamrisk.com>",
    };
    context.windows = {splash_window(), main_window()};
    context.csp = config::content_security_policy(kDebugBuild);
    context.asset_scope = {AssetBase::AppData, AssetBase::Video, AssetBase::Picture, AssetBase::Document};
    context.updater.endpoints = {config::kUpdateEndpoint};
    context.updater.pubkey = config::kUpdatePublicKey;
    context.updater.install_mode = "passive";
    context.grants = default_grants();
    return context;
}

}  // namespace orlenta
