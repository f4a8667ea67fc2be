/*
 * Reads a column of the statement's current row, testing the stored type before the value is
 * taken, and reports failures as errors of kind Sqlite.
 */
#include "services/import_engine/database_values.hpp"

#include "services/import_engine/source_files.hpp"

namespace orlenta::import_engine {
namespace {

ImportError type_error(const db::Statement& stmt, int column, const char* wanted) {
    // SQLite may return a null name when memory runs out, and a null pointer cannot be added to a
    // string.
    const char* name = sqlite3_column_name(stmt.handle(), column);
    return {ImportError::Kind::Sqlite,
            std::string("la columna ") + (name ? name : "?") + " no contiene " + wanted};
}

}  // namespace

ImportError database_error(const db::SqliteError& e) { return {ImportError::Kind::Sqlite, e.message}; }

ImportResult<std::int64_t> integer_column(const db::Statement& stmt, int column) {
    // The text "12" is refused here, and so is NULL; neither is read as a number.
    if (sqlite3_column_type(stmt.handle(), column) != SQLITE_INTEGER)
        return std::unexpected(type_error(stmt, column, "un número entero"));
    return stmt.int64(column);
}

ImportResult<std::optional<std::string>> optional_text_column(const db::Statement& stmt, int column) {
    switch (sqlite3_column_type(stmt.handle(), column)) {
        case SQLITE_NULL: return std::nullopt;
        case SQLITE_TEXT: return foreign_text(stmt.text(column));
        default: return std::unexpected(type_error(stmt, column, "texto"));
    }
}

}  // namespace orlenta::import_engine
