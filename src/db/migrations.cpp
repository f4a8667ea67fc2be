/*
 * Reads the stored version, runs the later schema steps in order, then the data work that old
 * version still needs, all inside the transaction opened by migrate.
 */
#include "db/migrations.hpp"

#include "db/data_migrations.hpp"
#include "db/database.hpp"
#include "db/schema.hpp"
#include "db/seed.hpp"

namespace orlenta::db {
namespace {

// The thresholds test the version before migrating: 3 skips the re-index but seeds themes and
// converts services.
DbResult<void> run_data_migrations(Connection& conn, std::uint32_t from_version) {
    if (from_version <= 2) ORLENTA_TRY(reindex_all_songs(conn));
    if (from_version <= 5) ORLENTA_TRY(seed_builtin_themes(conn));
    if (from_version <= 4) {
        // The services migration fails with the storage error; its text becomes the database error's.
        if (auto r = migrate_legacy_services(conn); !r) return std::unexpected(to_database_error(r.error()));
    }
    return {};
}

DbResult<void> migrate_from(Connection& conn, std::uint32_t version) {
    // Starts one past the stored version, so version 5 runs steps 6 and 7.
    for (int step = static_cast<int>(version) + 1; step <= kSchemaVersion; ++step)
        ORLENTA_TRY(apply_schema_step(conn, step));
    return run_data_migrations(conn, version);
}

}  // namespace

DbResult<void> migrate(Connection& conn) {
    auto version = ORLENTA_TRY(read_user_version(conn));
    if (version >= kSchemaVersion) return {};
    auto transaction = ORLENTA_TRY(Transaction::begin(conn));
    ORLENTA_TRY(migrate_from(conn, version));
    return transaction.commit();
}

}  // namespace orlenta::db
