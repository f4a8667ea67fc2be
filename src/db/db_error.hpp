#pragma once
// The storage error of the code that keeps JSON documents in columns.
#include <string>
#include <utility>

#include "base/app_error.hpp"
#include "db/sqlite.hpp"

namespace orlenta::db {

// A JSON reader or writer fault: its message with line and column.
struct JsonError {
    std::string message;
};

struct DbError {
    enum class Kind { Sqlite, Json, Invalid };

    Kind kind = Kind::Invalid;
    SqliteError sqlite;   // Sqlite only
    std::string message;  // Json: the JSON error's text; Invalid: the message

    DbError(SqliteError e) : kind(Kind::Sqlite), sqlite(std::move(e)) {}
    DbError(JsonError e) : kind(Kind::Json), message(std::move(e.message)) {}
    static DbError invalid(std::string text) { return DbError(Kind::Invalid, std::move(text)); }

    // "error de base de datos: …", "datos de servicio ilegibles: …" or the message itself.
    std::string text() const;
    // Sqlite(…), Json(…) or Invalid(…), for logs.
    std::string diagnostic() const;

private:
    DbError(Kind k, std::string text) : kind(k), message(std::move(text)) {}
};

template <class T>
using StoreResult = std::expected<T, DbError>;

inline AppError to_app_error(const DbError& e) { return AppError::message(e.text()); }

// A storage error carried inside a database error, with the storage error's text.
inline SqliteError to_database_error(const DbError& e) {
    return {e.kind == DbError::Kind::Sqlite ? e.sqlite.code : SQLITE_ERROR, e.text()};
}

}  // namespace orlenta::db
