/*
 * Renders a storage error as a message through text() or as a log line through diagnostic();
 * SQLite code 5 with message "locked" logs as Sqlite(code 5, "locked").
 */
#include "db/db_error.hpp"

namespace orlenta::db {

std::string DbError::text() const {
    switch (kind) {
        case Kind::Sqlite: return "error de base de datos: " + sqlite.message;
        case Kind::Json: return "datos de servicio ilegibles: " + message;
        // Leaves the switch for the shared return below, where the message goes out unprefixed.
        case Kind::Invalid: break;
    }
    return message;
}

std::string DbError::diagnostic() const {
    switch (kind) {
        case Kind::Sqlite:
            return "Sqlite(code " + std::to_string(sqlite.code) + ", \"" + sqlite.message + "\")";
        case Kind::Json: return "Json(\"" + message + "\")";
        case Kind::Invalid: break;
    }
    return "Invalid(\"" + message + "\")";
}

}  // namespace orlenta::db
