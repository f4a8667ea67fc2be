#include "db/database.hpp"

#include <string>
#include <system_error>

#include <glib.h>

#include "db/migrations.hpp"
#include "db/schema.hpp"

namespace orlenta::db {
namespace {

constexpr const char* kMainSettings =
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n"
    "PRAGMA foreign_keys = ON;\n"
    "PRAGMA temp_store = MEMORY;\n"
    "PRAGMA cache_size = -32000;\n"
    "PRAGMA mmap_size = 268435456;\n"
    "PRAGMA busy_timeout = 3000;";

constexpr const char* kReadSettings = "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -16000; PRAGMA busy_timeout = 3000;";

// The library takes UTF-8 text ending in a NUL, so a NUL inside or invalid UTF-8 cannot be passed on.
// The system library reads names that begin with "file:" as URIs, whose query can change how the
// file is opened; a relative one is made to name the plain file instead.
DbResult<std::filesystem::path> library_path(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.find('\0') != std::string::npos)
        return std::unexpected(SqliteError{SQLITE_CANTOPEN, "la ruta contiene un carácter NUL"});
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr))
        return std::unexpected(SqliteError{SQLITE_CANTOPEN, "la ruta no es Unicode válido"});
    if (text.starts_with("file:")) return std::filesystem::path(".") / path;
    return path;
}

DbResult<Connection> open_main(const std::filesystem::path& path) {
    auto conn = ORLENTA_TRY(Connection::open(ORLENTA_TRY(library_path(path)), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    ORLENTA_TRY(conn.exec(kMainSettings));
    return conn;
}

// A compacted copy of the database as it is, replacing an earlier copy of the same version.
DbResult<void> copy_before_migrating(Connection& conn, const std::filesystem::path& path, std::uint32_t version) {
    auto copy = ORLENTA_TRY(library_path(pre_migration_copy_path(path, version)));
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    auto stmt = ORLENTA_TRY(conn.prepare("VACUUM INTO ?1"));
    stmt.bind(1, copy.native());
    return stmt.run();
}

DbResult<Connection> open_and_migrate(const std::filesystem::path& path) {
    auto conn = ORLENTA_TRY(open_main(path));
    auto version = ORLENTA_TRY(read_user_version(conn));
    if (version >= 1 && version < kSchemaVersion) ORLENTA_TRY(copy_before_migrating(conn, path, version));
    ORLENTA_TRY(migrate(conn));
    return conn;
}

bool passes_quick_check(Connection& conn) {
    auto stmt = conn.prepare("PRAGMA quick_check(1)");
    if (!stmt) return false;
    auto row = stmt->step();
    return row && *row && stmt->text(0) == "ok";
}

}  // namespace

std::filesystem::path pre_migration_copy_path(const std::filesystem::path& path, std::uint32_t version) {
    std::string name = path.has_filename() ? path.filename().string() : "orlenta.db";
    return path.parent_path() / (name + ".pre-v" + std::to_string(version) + ".bak");
}

AppError open_failure(const SqliteError& error) {
    return AppError::message("No se pudo abrir la base de datos (" + error.message + ")");
}

AppResult<Connection> open_database(const std::filesystem::path& path) {
    auto conn = open_and_migrate(path);
    if (!conn) return std::unexpected(open_failure(conn.error()));
    if (!passes_quick_check(*conn)) return std::unexpected(AppError::message(kDamagedDatabaseText));
    return std::move(*conn);
}

DbResult<Connection> open_read_connection(const std::filesystem::path& path) {
    auto conn = ORLENTA_TRY(Connection::open(ORLENTA_TRY(library_path(path)), SQLITE_OPEN_READONLY));
    ORLENTA_TRY(conn.exec(kReadSettings));
    return conn;
}

DbResult<std::uint32_t> read_user_version(Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.prepare("PRAGMA user_version"));
    if (!ORLENTA_TRY(stmt.step())) return std::unexpected(SqliteError{SQLITE_DONE, "Query returned no rows"});
    auto version = stmt.int64(0);
    return version > 0 ? static_cast<std::uint32_t>(version) : 0u;
}

DbResult<std::int64_t> count_core_tables(Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.prepare(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('songs', 'song_blocks', 'bible_verses')"));
    if (!ORLENTA_TRY(stmt.step())) return std::unexpected(SqliteError{SQLITE_DONE, "Query returned no rows"});
    return stmt.int64(0);
}

}  // namespace orlenta::db
