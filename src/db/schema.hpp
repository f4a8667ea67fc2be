#pragma once
// The library schema: seven steps, applied in order; step i leaves the database at version i.
#include <array>
#include <string_view>

#include "db/sqlite.hpp"

namespace orlenta::db {

inline constexpr int kSchemaVersion = 7;

// Step k + 1 is the text at position k. Each text is one batch of statements.
extern const std::array<std::string_view, kSchemaVersion> MIGRATIONS;

// Runs step `step` (1 to 7) as one batch and sets user_version to it. Opens no transaction.
DbResult<void> apply_schema_step(Connection& conn, int step);

}  // namespace orlenta::db
