/*
 * Writes import_log rows, merges the search indexes, and opens and inspects other SQLite
 * databases. A foreign file goes through open_foreign, which puts a deadline on the connection
 * before handing it out; table_columns can then tell which columns a table has.
 */
#include "db/song_import_repo.hpp"

#include <chrono>

#include "base/unicode_text.hpp"

namespace orlenta::song_import_repo {
namespace {

constexpr const char* kInsertLog =
    "INSERT INTO import_log (source, path, imported, skipped, failed) VALUES (?1, ?2, ?3, ?4, ?5)";
// Inserting 'optimize' into the column named after the table is an FTS5 command: it merges the
// index and adds no row.
constexpr const char* kOptimize =
    "INSERT INTO songs_fts(songs_fts) VALUES ('optimize');"
    "INSERT INTO bible_fts(bible_fts) VALUES ('optimize');"
    "PRAGMA optimize;";

// A crafted file can make a query run for ages, so every foreign connection gets a fixed
// budget of work time. The deadline travels in the handler's pointer as steady-clock milliseconds, so nothing needs freeing.
constexpr std::chrono::seconds kForeignTimeLimit{120};

std::int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// SQLite calls this while a statement runs; a non-zero result stops that statement with
// SQLITE_INTERRUPT.
int past_deadline(void* deadline) {
    return steady_ms() > static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(deadline)) ? 1 : 0;
}

}  // namespace

std::string quoted_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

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
    auto conn = ORLENTA_TRY(db::Connection::open_untrusted(path));
    auto deadline = steady_ms() + std::chrono::milliseconds(kForeignTimeLimit).count();
    // The check runs about every 10000 virtual machine steps. The deadline is fixed at opening, so
    // idle time between queries also uses up the 120 seconds.
    sqlite3_progress_handler(conn.handle(), 10000, past_deadline,
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(deadline)));
    return conn;
}

DbResult<std::vector<std::string>> table_columns(db::Connection& conn, std::string_view table) {
    auto stmt = ORLENTA_TRY(conn.prepare("PRAGMA table_info(" + quoted_identifier(table) + ")"));
    std::vector<std::string> names;
    while (ORLENTA_TRY(stmt.step())) names.push_back(text::lower_each(stmt.text(1)));
    return names;
}

}  // namespace orlenta::song_import_repo
