#pragma once
// The library database file "orlenta.db": the main read-write connection and the read-only one.
#include <cstdint>
#include <filesystem>

#include "base/app_error.hpp"
#include "db/sqlite.hpp"

namespace orlenta::db {

inline constexpr const char* kDamagedDatabaseText = "La base de datos está dañada";

// The failure of opening the library: "No se pudo abrir la base de datos (" + the library's text + ")".
AppError open_failure(const SqliteError& error);

// Opens or creates the file, applies the main connection's settings, copies an older database
// aside, migrates it and checks its integrity. Fails with a message error: "No se pudo abrir la
// base de datos (…)" or "La base de datos está dañada". A read-only file, one from a newer
// schema and another program's database are refused with their own texts before anything is
// written to them.
AppResult<Connection> open_database(const std::filesystem::path& path);

// The read-only connection for queries; the file must exist.
DbResult<Connection> open_read_connection(const std::filesystem::path& path);

// The schema version (user_version); a negative stored value reads as 0.
DbResult<std::uint32_t> read_user_version(Connection& conn);

// How many of songs, song_blocks and bible_verses exist (0 to 3).
DbResult<std::int64_t> count_core_tables(Connection& conn);

// Where the copy of a database at `version` is made before migrating: "<name>.pre-v<version>.bak".
std::filesystem::path pre_migration_copy_path(const std::filesystem::path& path, std::uint32_t version);

}  // namespace orlenta::db
