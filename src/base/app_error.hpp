#pragma once
// The error of every command, and the errors nested in it.
#include <expected>
#include <string>

namespace orlenta {

struct ImportError {
    enum class Kind { Sqlite, Io, Format };
    Kind kind;
    std::string detail;
};

struct AppError {
    enum class Kind { DbNotReady, Sqlite, Import, Framework, Message };
    Kind kind = Kind::Message;
    std::string detail;                      // the held text (library, shell or Spanish message)
    ImportError::Kind import_kind = ImportError::Kind::Format;

    static AppError db_not_ready() { return {Kind::DbNotReady, {}}; }
    static AppError sqlite(std::string text) { return {Kind::Sqlite, std::move(text)}; }
    static AppError import(ImportError e) { return {Kind::Import, std::move(e.detail), e.kind}; }
    static AppError framework(std::string text) { return {Kind::Framework, std::move(text)}; }
    static AppError message(std::string text) { return {Kind::Message, std::move(text)}; }
};

inline constexpr const char* kDbNotReadyText = "la base de datos aún no está lista";
inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

std::string display_app_error(const AppError& error);

// Logs the failure once (target "ipc", level error) and gives the reply text.
std::string command_error_reply(AppError error);

template <class T>
using AppResult = std::expected<T, AppError>;

struct BackupError {
    enum class Kind { Message, Io, Zip, Sqlite, Json };
    Kind kind;
    std::string detail;
    int line = 0;    // Json only: position of the fault, 0 when it has none
    int column = 0;
};

std::string format_backup_error(const BackupError& error);
inline AppError to_app_error(const BackupError& error) { return AppError::message(format_backup_error(error)); }

}  // namespace orlenta

// Early return of a failed std::expected; yields the value otherwise.
#define ORLENTA_TRY(expr)                                                    \
    ({                                                                       \
        auto&& orlenta_try_result = (expr);                                  \
        if (!orlenta_try_result) return std::unexpected(std::move(orlenta_try_result).error()); \
        std::move(orlenta_try_result).value();                               \
    })
