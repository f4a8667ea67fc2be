#pragma once
// The error of the repository functions that also touch files: database, file system, or a
// Spanish message.
#include <expected>
#include <string>
#include <system_error>
#include <utility>

#include "base/app_error.hpp"
#include "db/sqlite.hpp"

namespace orlenta::db {

struct RepoError {
    enum class Kind { Sqlite, Io, Message };
    Kind kind = Kind::Message;
    std::string detail;  // the driver's or the system's message, or the Spanish message
    int sqlite_code = SQLITE_OK;

    RepoError(SqliteError e) : kind(Kind::Sqlite), detail(std::move(e.message)), sqlite_code(e.code) {}
    static RepoError io(const std::error_code& ec) { return RepoError(Kind::Io, ec.message()); }
    static RepoError io(std::string text) { return RepoError(Kind::Io, std::move(text)); }
    static RepoError message(std::string text) { return RepoError(Kind::Message, std::move(text)); }

    // "error de base de datos: …", "error de archivo: …" or the message.
    std::string text() const {
        switch (kind) {
            case Kind::Sqlite: return "error de base de datos: " + detail;
            case Kind::Io: return "error de archivo: " + detail;
            case Kind::Message: break;
        }
        return detail;
    }

private:
    RepoError(Kind k, std::string text) : kind(k), detail(std::move(text)) {}
};

template <class T>
using RepoResult = std::expected<T, RepoError>;

inline AppError to_app_error(const RepoError& e) { return AppError::message(e.text()); }

}  // namespace orlenta::db
