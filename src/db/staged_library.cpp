/*
 * Decides whether a database file can be accepted as a library, and writes compact copies of an
 * open one. check_staged_library opens the file, sets a deadline on that connection and passes it
 * to run_checks, which goes from the file's structure to its version, core tables and schema text
 * and stops at the first failure. The expected schema is built afresh in memory by
 * apply_schema_step, so a change to those steps also changes what is accepted here.
 */
#include "db/staged_library.hpp"

#include <set>
#include <string>
#include <tuple>

#include "db/database.hpp"
#include "db/schema.hpp"

namespace orlenta::db {
namespace {

using Clock = std::chrono::steady_clock;
using SchemaObject = std::tuple<std::string, std::string, std::string, std::string>;

// Statistics tables come and go with ANALYZE and "PRAGMA optimize"; they hold no schema.
constexpr const char* kSchemaQuery =
    "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master "
    "WHERE name NOT IN ('sqlite_stat1', 'sqlite_stat4')";

// SQLite calls this while a statement runs; a non-zero result ends that statement with
// SQLITE_INTERRUPT, which fault() turns into TooSlow.
int stop_after_deadline(void* deadline) {
    return Clock::now() > *static_cast<Clock::time_point*>(deadline) ? 1 : 0;
}

// The low byte of an extended code is the primary code: 266 & 0xFF is 10, an I/O error, and stays
// a SqliteError, while 9 is an interrupt.
StagedFault fault(const SqliteError& error) {
    if ((error.code & 0xFF) == SQLITE_INTERRUPT) return StagedProblem::TooSlow;
    return error;
}

DbResult<std::string> first_text(Connection& conn, std::string_view sql) {
    auto stmt = ORLENTA_TRY(conn.prepare(sql));
    // No row gives an empty string, which run_checks reports as Damaged because it is not "ok".
    if (!ORLENTA_TRY(stmt.step())) return std::string();
    return stmt.text(0);
}

DbResult<std::set<SchemaObject>> schema_objects(Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.prepare(kSchemaQuery));
    std::set<SchemaObject> out;
    while (ORLENTA_TRY(stmt.step())) out.emplace(stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3));
    return out;
}

// What this program's own steps create for `version`, built in memory.
DbResult<std::set<SchemaObject>> reference_schema(std::uint32_t version) {
    auto conn = ORLENTA_TRY(Connection::open_memory());
    for (int step = 1; step <= static_cast<int>(version); ++step) ORLENTA_TRY(apply_schema_step(conn, step));
    return schema_objects(conn);
}

std::expected<void, StagedFault> run_checks(Connection& conn) {
    auto integrity = first_text(conn, "PRAGMA integrity_check");
    if (!integrity) return std::unexpected(fault(integrity.error()));
    if (*integrity != "ok") return std::unexpected(StagedProblem::Damaged);
    auto version = read_user_version(conn);
    if (!version) return std::unexpected(fault(version.error()));
    // The range is settled before reference_schema uses the number as its loop limit. Version 0,
    // SQLite's value for a file that never set one, is refused.
    if (*version < 1 || *version > static_cast<std::uint32_t>(kSchemaVersion))
        return std::unexpected(StagedProblem::UnknownVersion);
    auto core = count_core_tables(conn);
    if (!core) return std::unexpected(fault(core.error()));
    if (*core != 3) return std::unexpected(StagedProblem::NotOrlenta);
    auto found = schema_objects(conn);
    if (!found) return std::unexpected(fault(found.error()));
    auto expected = reference_schema(*version);
    if (!expected) return std::unexpected(expected.error());
    // The sets hold the literal SQL text, so an extra object, a missing one or a differently
    // written definition all count as a mismatch.
    if (*found != *expected) return std::unexpected(StagedProblem::NotOrlenta);
    return {};
}

}  // namespace

std::expected<void, StagedFault> check_staged_library(const std::filesystem::path& path,
                                                      std::chrono::milliseconds limit) {
    auto conn = Connection::open_untrusted(path);
    if (!conn) return std::unexpected(conn.error());
    Clock::time_point deadline = Clock::now() + limit;
    // The handler keeps a pointer to the local deadline, so it is removed again before this
    // function returns.
    sqlite3_progress_handler(conn->handle(), 1000, stop_after_deadline, &deadline);
    auto checked = run_checks(*conn);
    sqlite3_progress_handler(conn->handle(), 0, nullptr, nullptr);
    return checked;
}

DbResult<void> vacuum_into(Connection& conn, const std::filesystem::path& target) {
    auto stmt = ORLENTA_TRY(conn.prepare("VACUUM INTO ?1"));
    stmt.bind(1, target.native());
    return stmt.run();
}

}  // namespace orlenta::db
