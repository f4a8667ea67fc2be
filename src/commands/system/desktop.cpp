#include <glib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "commands/system/system_commands.hpp"
#include "displays/window_events.hpp"

namespace orlenta::commands::system {
namespace {

// No shell reads the link, but the desktop's launcher and the browser do: a space, a control
// character or a quote could still change what they open. A per cent sign may only start an
// escape; the parser below checks that.
bool forbidden_char(unsigned char c) {
    if (c < 0x20 || c == 0x7f || c == ' ' || c == '\\') return true;
    for (char bad : std::string_view("\"&<>^|"))
        if (c == static_cast<unsigned char>(bad)) return true;
    return false;
}

// The C1 controls U+0080 to U+009F, as UTF-8: C2 80 to C2 9F.
bool holds_c1_control(std::string_view link) {
    for (std::size_t i = 0; i + 1 < link.size(); ++i)
        if (static_cast<unsigned char>(link[i]) == 0xC2 && static_cast<unsigned char>(link[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(link[i + 1]) <= 0x9F)
            return true;
    return false;
}

bool under_base(std::string_view link, std::string_view base) {
    if (!link.starts_with(base)) return false;
    if (link.size() == base.size()) return true;
    char next = link[base.size()];
    return next == '/' || next == '?' || next == '#';
}

// The decoded path with "." and ".." resolved, as a browser would resolve it.
std::vector<std::string> path_segments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string segment(path.substr(start, end - start));
        if (segment == "..") {
            if (!out.empty()) out.pop_back();
        } else if (!segment.empty() && segment != ".") {
            out.push_back(std::move(segment));
        }
        start = end + 1;
    }
    return out;
}

struct ParsedLink {
    std::string scheme, host, path;
    bool plain = false;  // no user part, no port
};

std::optional<ParsedLink> parse_link(std::string_view link) {
    GUri* uri = g_uri_parse(std::string(link).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    ParsedLink out;
    out.scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    out.host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    out.path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
    out.plain = !g_uri_get_userinfo(uri) && g_uri_get_port(uri) == -1;
    g_uri_unref(uri);
    return out;
}

// The link, once parsed, decoded and its dot segments resolved, still names the base's host and
// lies under the base's path by whole segments.
bool stays_under(std::string_view link, std::string_view base) {
    auto parsed = parse_link(link);
    auto root = parse_link(base);
    if (!parsed || !root || !parsed->plain || parsed->scheme != root->scheme || parsed->host != root->host)
        return false;
    auto want = path_segments(root->path);
    auto got = path_segments(parsed->path);
    return got.size() >= want.size() && std::equal(want.begin(), want.end(), got.begin());
}

bool allowed_under(std::string_view link, std::string_view base) { return under_base(link, base) && stays_under(link, base); }

}  // namespace

bool link_allowed(std::string_view link) {
    if (!allowed_under(link, config::kProductWebsite) && !allowed_under(link, config::kSourceCodePage)) return false;
    for (unsigned char c : link)
        if (forbidden_char(c)) return false;
    return !holds_c1_control(link);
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
