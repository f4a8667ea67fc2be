/*
 * Turns command and backup errors into display text. Import errors get a prefix for their kind,
 * while Sqlite, Framework and Message errors show their held text unchanged.
 */
#include "base/app_error.hpp"

#include "base/log.hpp"

namespace orlenta {

std::string display_app_error(const AppError& error) {
    switch (error.kind) {
    case AppError::Kind::DbNotReady: return kDbNotReadyText;
    case AppError::Kind::Import:
        switch (error.import_kind) {
        case ImportError::Kind::Sqlite: return "error de SQLite: " + error.detail;
        case ImportError::Kind::Io: return "error de E/S: " + error.detail;
        case ImportError::Kind::Format: return "formato no reconocido: " + error.detail;
        }
        // Reached only when import_kind holds none of the listed values; the bare detail is then
        // returned.
        break;
    case AppError::Kind::Sqlite:
    case AppError::Kind::Framework:
    case AppError::Kind::Message: return error.detail;
    }
    return error.detail;
}

std::string command_error_reply(AppError error) {
    std::string text = display_app_error(error);
    // Error texts often quote what a page sent (a key, a link, a name): one line in the log.
    log::write(log::Level::Error, "ipc", log::escape_controls(text));
    return text;
}

std::string format_backup_error(const BackupError& error) {
    if (error.kind == BackupError::Kind::Json && error.line > 0)
        return error.detail + " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
    return error.detail;
}

}  // namespace orlenta
