#pragma once
// Strict column reads for other programs' databases: a value of the wrong type stops the read
// instead of being converted, since it means the file is not what its tables claim.
#include <cstdint>
#include <optional>
#include <string>

#include "db/sqlite.hpp"
#include "services/import_engine/import_engine.hpp"

namespace orlenta::import_engine {

ImportError database_error(const db::SqliteError& e);
ImportResult<std::int64_t> integer_column(const db::Statement& stmt, int column);
// NULL is none; anything but text is an error. Text that is not UTF-8 is read as Windows-1252.
ImportResult<std::optional<std::string>> optional_text_column(const db::Statement& stmt, int column);

}  // namespace orlenta::import_engine
