#include "db/song_import_repo.hpp"

#include "base/unicode_text.hpp"

namespace orlenta::song_import_repo {
namespace {

constexpr const char* kInsertLog =
    "INSERT INTO import_log (source, path, imported, skipped, failed) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kOptimize =
    "INSERT INTO songs_fts(songs_fts) VALUES ('optimize');"
    "INSERT INTO bible_fts(bible_fts) VALUES ('optimize');"
    "PRAGMA optimize;";

// A name inside double quotes, any double quote in it doubled.
std::string quoted_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace

DbResult<void> insert_import_log(db::Connection& conn, const ImportLogRow& row) {
    auto stmt = ORLENTA_TRY(conn.prepare(kInsertLog));
    stmt.bind(1, song_source_stored_text(row.source))
        .bind(2, row.path)
        .bind(3, row.imported)
        .bind(4, row.skipped)
        .bind(5, row.failed);
    return stmt.run();
}

DbResult<void> optimize_indexes(db::Connection& conn) { return conn.exec(kOptimize); }

DbResult<db::Connection> open_foreign(const std::filesystem::path& path) {
    auto conn = ORLENTA_TRY(db::Connection::open(path, SQLITE_OPEN_READONLY));
    sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(conn.handle(), 5000);
    return conn;
}

DbResult<std::vector<std::string>> table_columns(db::Connection& conn, std::string_view table) {
    auto stmt = ORLENTA_TRY(conn.prepare("PRAGMA table_info(" + quoted_identifier(table) + ")"));
    std::vector<std::string> names;
    while (ORLENTA_TRY(stmt.step())) names.push_back(text::lower_each(stmt.text(1)));
    return names;
}

}  // namespace orlenta::song_import_repo
