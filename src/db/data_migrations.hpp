#pragma once
// Data migrations that the migration runner calls inside its transaction, after the schema steps.
#include "db/db_error.hpp"
#include "db/sqlite.hpp"

namespace orlenta::db {

// Refills songs_fts (emptied by step 3) and every song's content hash. Run when the old version was 2 or lower.
DbResult<void> reindex_all_songs(Connection& conn);

// Gives services from before step 5 a uuid and a date and turns their JSON item list into
// service_items rows. Run when the old version was 4 or lower, after the built-in themes.
StoreResult<void> migrate_legacy_services(Connection& conn);

}  // namespace orlenta::db
