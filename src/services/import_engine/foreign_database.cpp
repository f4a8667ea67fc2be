/*
 * Reads another program's SQLite file under three limits: the length of one value, the number of
 * rows and the total bytes of text and blobs. The row and byte counters belong to the
 * ForeignDatabase, so all its table reads add up. each_row fails on a value that is too long,
 * while read_table reports that row and continues after it. The lookups by rowid are not counted
 * and give none for any failure.
 */
#include "services/import_engine/foreign_database.hpp"

#include <limits>

#include "db/song_import_repo.hpp"
#include "domain/lyrics.hpp"
#include "services/import_engine/database_values.hpp"
#include "services/import_engine/source_files.hpp"

namespace orlenta::import_engine {
namespace {

ImportError budget_error(const std::string& name, const std::string& what) {
    return {ImportError::Kind::Sqlite, "la base «" + name + "» supera el límite de " + what + " leídos"};
}

// The low byte of an extended SQLite result code is its primary code.
bool too_big(const db::SqliteError& e) { return (e.code & 0xFF) == SQLITE_TOOBIG; }

using song_import_repo::quoted_identifier;

}  // namespace

ImportResult<ForeignDatabase> ForeignDatabase::open(const std::filesystem::path& path) {
    auto conn = song_import_repo::open_foreign(path);
    if (!conn) return std::unexpected(database_error(conn.error()));
    // A longer value is refused by the library before it is loaded.
    sqlite3_limit(conn->handle(), SQLITE_LIMIT_LENGTH, kMaxForeignValueBytes);
    return ForeignDatabase(std::move(*conn), lossy_utf8(path.filename().string()));
}

ImportResult<void> ForeignDatabase::require_tables(std::initializer_list<std::string_view> tables) {
    for (auto table : tables) {
        // The library's own account of the object ("table", "view", "virtual", "shadow"), not
        // the schema text, which a crafted file can spell as it likes.
        auto stmt = conn_.prepare("SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = ?1 COLLATE NOCASE");
        if (!stmt) return std::unexpected(database_error(stmt.error()));
        stmt->bind(1, table);
        auto row = stmt->step();
        if (!row) return std::unexpected(database_error(row.error()));
        // A table the file lacks gives no row and passes here; preparing a SELECT on it fails
        // later.
        if (*row && stmt->text(0) != "table")
            return std::unexpected(ImportError{ImportError::Kind::Sqlite,
                                               "«" + std::string(table) + "» de la base «" + name_ + "» no es una tabla"});
    }
    return {};
}

ImportResult<void> ForeignDatabase::count_row(const db::Statement& stmt) {
    if (++rows_ > kMaxForeignRows) return std::unexpected(budget_error(name_, std::to_string(kMaxForeignRows) + " registros"));
    for (int i = 0; i < stmt.column_count(); ++i) {
        // The type is tested first because asking for the byte count of a number would convert it
        // to text.
        auto type = sqlite3_column_type(stmt.handle(), i);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) bytes_ += static_cast<std::uint64_t>(sqlite3_column_bytes(stmt.handle(), i));
    }
    // Tested after adding, so the row that crosses the limit is refused before the caller's
    // function sees it. The shift by 20 turns bytes into MB for the message.
    if (bytes_ > kMaxForeignBytes) return std::unexpected(budget_error(name_, std::to_string(kMaxForeignBytes >> 20) + " MB"));
    return {};
}

ImportResult<void> ForeignDatabase::each_row(const std::string& sql, const RowFn& on_row) {
    auto stmt = conn_.prepare(sql);
    if (!stmt) return std::unexpected(database_error(stmt.error()));
    while (true) {
        auto step = stmt->step();
        if (!step) return std::unexpected(database_error(step.error()));
        if (!*step) return {};
        if (auto counted = count_row(*stmt); !counted) return counted;
        if (auto done = on_row(*stmt); !done) return done;
    }
}

ImportResult<void> ForeignDatabase::read_table(std::string_view table, std::string_view columns, const RowFn& on_row,
                                               const OversizedFn& on_oversized) {
    // After a row too long to load, the reading starts again after it (the statement cannot go on).
    std::optional<std::int64_t> last;
    auto run = [&](std::string_view select, std::string_view limit) {
        auto sql = std::string(select) + " FROM " + quoted_identifier(table) + (last ? " WHERE rowid > ?1" : "") + " ORDER BY rowid";
        auto stmt = conn_.prepare(sql + std::string(limit));
        if (stmt && last) stmt->bind(1, *last);
        return stmt;
    };
    while (true) {
        auto stmt = run("SELECT rowid, " + std::string(columns), "");
        if (!stmt) return std::unexpected(database_error(stmt.error()));
        while (true) {
            auto step = stmt->step();
            if (!step && too_big(step.error())) break;
            if (!step) return std::unexpected(database_error(step.error()));
            if (!*step) return {};
            // Recorded before the callback runs, so a restart begins after the last row that
            // loaded.
            last = stmt->int64(0);
            if (auto counted = count_row(*stmt); !counted) return counted;
            if (auto done = on_row(*stmt); !done) return done;
        }
        // Finds the row that failed by asking for its rowid alone, which loads none of the long
        // values. With rows 1, 2 and 3 and row 2 too long, last is 1, this finds 2, on_oversized
        // gets 2, and the next pass starts at 3.
        auto next = run("SELECT rowid", " LIMIT 1");
        if (!next) return std::unexpected(database_error(next.error()));
        auto row = next->step();
        if (!row) return std::unexpected(database_error(row.error()));
        if (!*row) return {};
        last = next->int64(0);
        // Rows that are skipped count towards the row limit as well.
        if (auto counted = count_row(*next); !counted) return counted;
        if (auto done = on_oversized(*last); !done) return done;
    }
}

// Returns the statement itself, still standing on its row, because the column value is readable
// only while the statement stays there.
std::optional<db::Statement> ForeignDatabase::value_at(std::string_view table, std::string_view column,
                                                      std::int64_t rowid) {
    auto stmt = conn_.prepare("SELECT " + std::string(column) + " FROM " + quoted_identifier(table) + " WHERE rowid = ?1");
    if (!stmt) return std::nullopt;
    stmt->bind(1, rowid);
    auto row = stmt->step();
    if (!row || !*row) return std::nullopt;
    return std::move(*stmt);
}

std::optional<std::string> ForeignDatabase::text_at(std::string_view table, std::string_view column, std::int64_t rowid) {
    auto stmt = value_at(table, column, rowid);
    if (!stmt) return std::nullopt;
    auto value = optional_text_column(*stmt, 0);
    // NULL and a value of the wrong type both come out as none.
    return value ? *value : std::nullopt;
}

std::optional<std::int64_t> ForeignDatabase::integer_at(std::string_view table, std::string_view column, std::int64_t rowid) {
    auto stmt = value_at(table, column, rowid);
    if (!stmt) return std::nullopt;
    auto value = integer_column(*stmt, 0);
    return value ? std::optional(*value) : std::nullopt;
}

// Hashes the resolved path, so the same file reached through a relative path or a link gets the
// same identity, and a moved file gets another. If the path cannot be resolved, it is hashed as
// given.
std::string library_identity(const std::filesystem::path& file) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(file, ec);
    return lyrics::hex16(lyrics::fnv1a_64((ec ? file : canonical).generic_string()));
}

}  // namespace orlenta::import_engine
