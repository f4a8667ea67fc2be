#pragma once
// What the song library import writes besides the songs (its log row and the index upkeep), and
// how it looks into other programs' song databases.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/song_records.hpp"

namespace orlenta::song_import_repo {

using db::DbResult;

struct ImportLogRow {
    SongSource source = SongSource::Native;
    std::string path;
    std::int64_t imported = 0;
    std::int64_t skipped = 0;
    std::int64_t failed = 0;
};

DbResult<void> insert_import_log(db::Connection& conn, const ImportLogRow& row);

// Merges the full-text indexes of songs and verses and refreshes the planner's statistics.
DbResult<void> optimize_indexes(db::Connection& conn);

// Another program's database: read-only, never created, defensive, no trusted schema.
DbResult<db::Connection> open_foreign(const std::filesystem::path& path);

// A name inside double quotes, any double quote in it doubled.
std::string quoted_identifier(std::string_view name);

// The table's column names, lower-cased; empty when the table does not exist.
DbResult<std::vector<std::string>> table_columns(db::Connection& conn, std::string_view table);

}  // namespace orlenta::song_import_repo
