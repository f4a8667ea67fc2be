#pragma once
// Commands that act on the desktop, the log and the library's preferences.
#include <string_view>

#include "core/app_handle.hpp"
#include "core/config.hpp"
#include "core/dispatcher.hpp"

namespace orlenta::commands::system {

// A link equal to one of the configuration's two link bases (config::kProductWebsite,
// config::kSourceCodePage), or a base followed by "/", "?" or "#", without blanks, control
// characters or any of " % & < > ^ |.
bool link_allowed(std::string_view link);

AppResult<void> quit_app(AppHandle& app);
AppResult<void> open_data_dir(AppHandle& app);
AppResult<void> open_external(AppHandle& app, std::string_view url);

void log_client(std::string_view level, std::string_view message);
AppResult<std::uint64_t> export_logs(AppHandle& app, const std::filesystem::path& path);

// Backup and restore: each answers a manifest as JSON, or the backup error's text.
AppResult<Json> create_backup(AppHandle& app, const std::filesystem::path& path);
AppResult<Json> inspect_backup(const std::filesystem::path& path);
AppResult<Json> stage_restore(AppHandle& app, const std::filesystem::path& path);
void cancel_restore(AppHandle& app);
// Closes the program's connections, then sets the library database aside.
AppResult<void> start_fresh(AppHandle& app);

AppResult<std::optional<std::string>> get_pref(AppState& state, const std::string& key);
AppResult<void> set_pref(AppState& state, const std::string& key, const std::optional<std::string>& value);

void register_commands(CommandTable& table);

}  // namespace orlenta::commands::system

namespace orlenta::commands {

// Opens an allowed link with the desktop's default handler, or fails with "enlace no permitido: ".
// The application menu calls it too.
AppResult<void> open_allowed_link(AppHandle& app, std::string_view link);

}  // namespace orlenta::commands
