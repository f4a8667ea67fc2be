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

// What the file must be before anything is written to it: a library this program can save to.
enum class Refusal { None, ReadOnly, Newer, Foreign };

DbResult<Refusal> check_before_writing(Connection& conn, std::uint32_t version) {
    if (version > static_cast<std::uint32_t>(kSchemaVersion)) return Refusal::Newer;
    if (version == 0) {
        // A new file has no tables yet; tables without a version belong to another program.
        auto stmt = ORLENTA_TRY(conn.prepare("SELECT count(*) FROM sqlite_master"));
        if (!ORLENTA_TRY(stmt.step())) return std::unexpected(SqliteError{SQLITE_DONE, "Query returned no rows"});
        if (stmt.int64(0) > 0) return Refusal::Foreign;
    }
    return Refusal::None;
}

AppError refusal_text(Refusal refusal, const std::filesystem::path& path, std::uint32_t version) {
    std::string name = path.has_filename() ? path.filename().string() : "orlenta.db";
    switch (refusal) {
    case Refusal::ReadOnly:
        return AppError::message("La biblioteca " + name +
                                 " es de solo lectura: Orlenta no podría guardar ningún cambio. Revisa los permisos "
                                 "del archivo y de su carpeta.");
    case Refusal::Newer:
        return AppError::message("La biblioteca " + name + " es de una versión más reciente de Orlenta (esquema " +
                                 std::to_string(version) + "). Actualiza Orlenta para abrirla; no se ha modificado nada.");
    case Refusal::Foreign:
    case Refusal::None: break;
    }
    return AppError::message("El archivo " + name + " no es una biblioteca de Orlenta; no se ha modificado nada.");
}

DbResult<Connection> open_main(const std::filesystem::path& path) {
    auto conn = ORLENTA_TRY(Connection::open(ORLENTA_TRY(library_path(path)), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    // First, so that a lock held by another process is waited for from the very first statement.
    ORLENTA_TRY(conn.exec("PRAGMA busy_timeout = 3000;"));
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

DbResult<Connection> migrate_opened(Connection conn, const std::filesystem::path& path, std::uint32_t version) {
    ORLENTA_TRY(conn.exec(kMainSettings));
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
    auto opened = open_main(path);
    if (!opened) return std::unexpected(open_failure(opened.error()));
    // Read before anything is written (even the journal mode): a file this program cannot or
    // must not write to is refused unchanged.
    if (sqlite3_db_readonly(opened->handle(), "main") == 1)
        return std::unexpected(refusal_text(Refusal::ReadOnly, path, 0));
    auto version = read_user_version(*opened);
    if (!version) return std::unexpected(open_failure(version.error()));
    auto refusal = check_before_writing(*opened, *version);
    if (!refusal) return std::unexpected(open_failure(refusal.error()));
    if (*refusal != Refusal::None) return std::unexpected(refusal_text(*refusal, path, *version));
    auto conn = migrate_opened(std::move(*opened), path, *version);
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
