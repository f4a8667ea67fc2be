#pragma once
// Brings a library database to the current schema version in one transaction.
#include "db/sqlite.hpp"

namespace orlenta::db {

// Applies the missing schema steps, then the data migrations that the old version calls for,
// and commits once; on failure the database is left exactly as it was. A database at the
// current version or newer is left alone. The connection must be outside any transaction.
DbResult<void> migrate(Connection& conn);

}  // namespace orlenta::db
