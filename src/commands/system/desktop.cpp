#include <glib.h>

#include "commands/system/system_commands.hpp"
#include "displays/window_events.hpp"

namespace orlenta::commands::system {
namespace {

bool forbidden_char(unsigned char c) {
    if (c < 0x20 || c == 0x7f || c == ' ') return true;
    for (char bad : std::string_view("\"%&<>^|"))
        if (c == static_cast<unsigned char>(bad)) return true;
    return false;
}

bool under_base(std::string_view link, std::string_view base) {
    if (!link.starts_with(base)) return false;
    if (link.size() == base.size()) return true;
    char next = link[base.size()];
    return next == '/' || next == '?' || next == '#';
}

}  // namespace

bool link_allowed(std::string_view link) {
    if (!under_base(link, config::kProductWebsite) && !under_base(link, config::kSourceCodePage)) return false;
    for (unsigned char c : link)
        if (forbidden_char(c)) return false;
    return true;
}

AppResult<void> quit_app(AppHandle& app) {
    displays::close_projection_windows(app);
    app.exit(0);
    return {};
}

AppResult<void> open_data_dir(AppHandle& app) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(app.data_dir().c_str(), nullptr, &error);
    if (!uri) {
        std::string text = error ? error->message : "ruta no válida";
        g_clear_error(&error);
        return std::unexpected(AppError::message(text));
    }
    std::string folder = uri;
    g_free(uri);
    auto opened = app.open_uri(folder);
    if (!opened) return std::unexpected(AppError::message(display_app_error(opened.error())));
    return {};
}

AppResult<void> open_external(AppHandle& app, std::string_view url) { return open_allowed_link(app, url); }

}  // namespace orlenta::commands::system

namespace orlenta::commands {

AppResult<void> open_allowed_link(AppHandle& app, std::string_view link) {
    if (!system::link_allowed(link))
        return std::unexpected(AppError::message("enlace no permitido: " + std::string(link)));
    auto opened = app.open_uri(link);
    if (!opened) return std::unexpected(AppError::message(display_app_error(opened.error())));
    return {};
}

}  // namespace orlenta::commands
