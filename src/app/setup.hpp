#pragma once
// The setup hook: panic hook, start line, display watcher, application menu.
#include <string>
#include <vector>

#include "core/app_handle.hpp"
#include "shell/menu.hpp"

namespace orlenta {

namespace shell {
class ShellApp;
}

void setup_application(shell::ShellApp& app);

// The menu's plain items; anything else is ignored.
void handle_menu_event(AppHandle& app, const std::string& id);

std::vector<shell::Submenu> application_menu();

// "Orlenta 1.0.0 iniciado"
std::string start_line(const std::string& version);

// Logs an exception that escaped everything as a panic, then aborts.
[[noreturn]] void terminate_with_panic_record();

}  // namespace orlenta
