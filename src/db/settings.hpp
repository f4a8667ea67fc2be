#pragma once
// Key-value settings in app_settings; each key has one owner that defines its value.
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"

namespace orlenta::db {

// The stored value, or nothing when no row has the key.
DbResult<std::optional<std::string>> get_setting(Connection& conn, std::string_view key);

// Inserts the row or replaces its value; gives the changed-row count (1).
DbResult<int> put_setting(Connection& conn, std::string_view key, std::string_view value);

// Removes the key's row, if there is one.
DbResult<void> delete_setting(Connection& conn, std::string_view key);

}  // namespace orlenta::db
