/*
 * Reads and writes a fixed set of preferences, each stored as JSON text under its key. Both
 * directions check the key before taking a connection; reading uses the read connection and
 * writing the main one. The text is checked when it is stored, and reading returns it as it
 * stands.
 */
#include "commands/system/system_commands.hpp"

#include "core/app_state.hpp"
#include "db/settings.hpp"

namespace orlenta::commands::system {
namespace {

constexpr std::size_t kMaxPrefBytes = 65536;

// A new preference must be added here, or both get_pref and set_pref refuse it.
AppResult<void> check_key(const std::string& key) {
    if (key == "displays_config" || key == "shortcuts") return {};
    return std::unexpected(AppError::message("preferencia desconocida: " + key));
}

// One JSON document of any kind, white space around it allowed.
AppResult<void> check_json(const std::string& value) {
    auto parsed = parse_strict_json(value);
    if (!parsed) return std::unexpected(AppError::message(parsed.error()));
    return {};
}

}  // namespace

AppResult<std::optional<std::string>> get_pref(AppState& state, const std::string& key) {
    ORLENTA_TRY(check_key(key));
    return with_read_connection(state, [&](db::Connection& conn) -> AppResult<std::optional<std::string>> {
        auto value = db::get_setting(conn, key);
        if (!value) return std::unexpected(db::to_app_error(value.error()));
        return std::move(*value);
    });
}

AppResult<void> set_pref(AppState& state, const std::string& key, const std::optional<std::string>& value) {
    ORLENTA_TRY(check_key(key));
    return with_main_connection(state, [&](db::Connection& conn) -> AppResult<void> {
        // No value means removal of the key. The JSON text "null" is a value like others and is
        // stored.
        if (!value) {
            if (auto deleted = db::delete_setting(conn, key); !deleted)
                return std::unexpected(db::to_app_error(deleted.error()));
            return {};
        }
        // Size comes before parsing, so an oversized text costs no parse. Exactly 65536 bytes
        // still pass.
        if (value->size() > kMaxPrefBytes) return std::unexpected(AppError::message("la preferencia es demasiado grande"));
        ORLENTA_TRY(check_json(*value));
        if (auto put = db::put_setting(conn, key, *value); !put) return std::unexpected(db::to_app_error(put.error()));
        return {};
    });
}

}  // namespace orlenta::commands::system
