#pragma once
// Reading helpers for song rows.
#include <cstdint>
#include <optional>
#include <string>

#include "db/sqlite.hpp"

namespace orlenta::db {

// An optional unsigned 16-bit column; a stored value outside the range is a conversion error.
inline DbResult<std::optional<std::uint16_t>> read_u16(const Statement& stmt, int column) {
    auto value = stmt.opt_int64(column);
    if (!value) return std::nullopt;
    if (*value < 0 || *value > 65535)
        return std::unexpected(SqliteError{SQLITE_MISMATCH, "Integer " + std::to_string(*value) +
                                                                " out of range at index " + std::to_string(column)});
    return static_cast<std::uint16_t>(*value);
}

}  // namespace orlenta::db
