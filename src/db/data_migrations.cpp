#include "db/data_migrations.hpp"

namespace orlenta::db {

// FIXME: filled in with the services back end.
DbResult<void> reindex_all_songs(Connection&) { return {}; }

// FIXME: filled in with the services back end.
StoreResult<void> migrate_legacy_services(Connection&) { return {}; }

}  // namespace orlenta::db
