/*
 * Reads, upserts and removes single rows of app_settings by key; each call runs one statement and
 * opens no transaction of its own.
 */
#include "db/settings.hpp"

namespace orlenta::db {

DbResult<std::optional<std::string>> get_setting(Connection& conn, std::string_view key) {
    auto stmt = ORLENTA_TRY(conn.prepare("SELECT value FROM app_settings WHERE key = ?1"));
    stmt.bind(1, key);
    if (!ORLENTA_TRY(stmt.step())) return std::nullopt;
    // The column type is checked before the text is read, so a number, blob or NULL stored under
    // the key gives SQLITE_MISMATCH; only a missing row gives the empty result.
    if (sqlite3_column_type(stmt.handle(), 0) != SQLITE_TEXT)
        return std::unexpected(SqliteError{SQLITE_MISMATCH, "setting value is not text"});
    return stmt.text(0);
}

DbResult<int> put_setting(Connection& conn, std::string_view key, std::string_view value) {
    auto stmt = ORLENTA_TRY(conn.prepare(
        "INSERT INTO app_settings (key, value) VALUES (?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    stmt.bind(1, key).bind(2, value);
    ORLENTA_TRY(stmt.run());
    return conn.changes();
}

DbResult<void> delete_setting(Connection& conn, std::string_view key) {
    auto stmt = ORLENTA_TRY(conn.cached("DELETE FROM app_settings WHERE key = ?1"));
    stmt->bind(1, key);
    return stmt->run();
}

}  // namespace orlenta::db
