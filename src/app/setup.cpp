/*
 * Prepares the shell at start and supplies its menu. The setup hook installs the terminate
 * handler, logs the start line, starts the display watcher, then hands over the menu together with
 * its handler. Menu and handler are tied only by the id strings of the Plain items: each id leads
 * to an emitted event, an opened link or the about window. An id without a branch does nothing, so
 * a new Plain item needs a change in both functions.
 */
#include "app/setup.hpp"

#include <cstdlib>
#include <exception>

#include "base/log.hpp"
#include "base/panic.hpp"
#include "commands/about/open_about.hpp"
#include "commands/system/system_commands.hpp"
#include "core/config.hpp"
#include "displays/display_watcher.hpp"
#include "shell/app.hpp"

namespace orlenta {
namespace {

void open_link(AppHandle& app, const std::string& link) {
    // The menu's links are the build's own link bases, so they always pass the allow-list.
    (void)commands::open_allowed_link(app, link);
}

}  // namespace

std::string start_line(const std::string& version) { return "Orlenta " + version + " iniciado"; }

void terminate_with_panic_record() {
    std::optional<std::string> payload;
    // std::terminate can also run with no exception in flight, as when a joinable std::thread is
    // destroyed. The payload then stays empty, as it does for a thrown value that is not a
    // std::exception.
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            payload = e.what();
        } catch (...) {
        }
    }
    log_panic("std::terminate", payload);
    // SIGABRT is among the signals run() has already hooked, so the signal's own record follows
    // the panic's.
    std::abort();
}

std::vector<shell::Submenu> application_menu() {
    using shell::MenuRole;
    const std::string about = std::string("Acerca de ") + config::kProductName;
    return {
        {"Archivo",
         {{MenuRole::Plain, "preferences", "Preferencias\u2026", "<Primary>comma"},
          {MenuRole::Plain, "check-updates", "Buscar actualizaciones\u2026", ""},
          {MenuRole::Separator},
          {MenuRole::Plain, "quit", "Salir", "<Primary>q"}}},
        {"Editar",
         {{MenuRole::Undo, "", "Deshacer"},
          {MenuRole::Redo, "", "Rehacer"},
          {MenuRole::Separator},
          {MenuRole::Cut, "", "Cortar"},
          {MenuRole::Copy, "", "Copiar"},
          {MenuRole::Paste, "", "Pegar"},
          {MenuRole::SelectAll, "", "Seleccionar todo"}}},
        {"Ver", {{MenuRole::Fullscreen, "", "Pantalla completa"}}},
        {"Ventana",
         {{MenuRole::Minimize, "", "Minimizar"},
          {MenuRole::Maximize, "", "Zoom"},
          {MenuRole::Separator},
          {MenuRole::CloseWindow, "", "Cerrar ventana"}}},
        {"Ayuda",
         {{MenuRole::Plain, "website", "Sitio web", ""},
          {MenuRole::Plain, "report", "Reportar un problema", ""},
          {MenuRole::Plain, "licenses", "Licencias de terceros", ""},
          {MenuRole::Separator},
          {MenuRole::Plain, "about-custom", about, ""}}},
    };
}

void handle_menu_event(AppHandle& app, const std::string& id) {
    if (id == "quit") {
        // Quitting is only announced here: this branch neither closes a window nor ends the
        // process.
        app.emit("menu://quit", nullptr);
    } else if (id == "preferences") {
        app.emit("menu://open-settings", nullptr);
    } else if (id == "check-updates") {
        app.emit("menu://check-updates", nullptr);
    } else if (id == "about-custom") {
        (void)commands::about::open_about(app);
    } else if (id == "website") {
        open_link(app, config::kProductWebsite);
    } else if (id == "report") {
        // The suffix brings its own slash, so the base must not end in one.
        open_link(app, std::string(config::kSourceCodePage) + "/issues");
    } else if (id == "licenses") {
        open_link(app, std::string(config::kSourceCodePage) + "/blob/main/THIRD_PARTY_LICENSES.md");
    }
}

void setup_application(shell::ShellApp& app) {
    // Goes first so that an exception escaping the later steps is recorded too; the handler covers
    // the whole process, other threads included.
    std::set_terminate(terminate_with_panic_record);
    log::info("orlenta_lib", start_line(app.context().package.version));
    displays::spawn_display_watcher(app.shared_from_this());
    app.set_menu(application_menu(), handle_menu_event);
}

}  // namespace orlenta
