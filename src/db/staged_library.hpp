#pragma once
// Checks of a database that comes from outside the program (a backup being staged) before it is
// allowed to become the library, and the compact copy that a backup takes of the live one.
#include <chrono>
#include <filesystem>
#include <variant>

#include "db/sqlite.hpp"

namespace orlenta::db {

enum class StagedProblem {
    Damaged,         // the integrity check found faults
    UnknownVersion,  // user_version outside 1 to the current version
    NotOrlenta,      // the core tables are missing, or the schema is not ours for its version
    TooSlow,         // the checks ran past their time limit
};

using StagedFault = std::variant<SqliteError, StagedProblem>;

// Opens the file read-only with defensive mode on and untrusted schema, then runs the full
// integrity check, reads the version, counts the core tables and compares every schema object
// with what this program's own steps create for that version. All under `limit`.
std::expected<void, StagedFault> check_staged_library(const std::filesystem::path& path,
                                                      std::chrono::milliseconds limit);

// A consistent, compacted copy of the database (VACUUM INTO) at `target`, which must not exist.
DbResult<void> vacuum_into(Connection& conn, const std::filesystem::path& target);

}  // namespace orlenta::db
