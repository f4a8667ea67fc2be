#pragma once
// Another program's song database, read under fixed budgets. The file may be crafted (a view
// over an endless query, a value of hundreds of megabytes), so: it is opened read-only with
// views and triggers off, only its ordinary tables are read, no value longer than
// kMaxForeignValueBytes is ever loaded, and one database yields at most kMaxForeignRows rows and
// kMaxForeignBytes bytes of text in all. A running statement also has a time limit.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "services/import_engine/import_engine.hpp"

namespace orlenta::import_engine {

inline constexpr int kMaxForeignValueBytes = 1 << 20;
inline constexpr std::uint64_t kMaxForeignRows = 1'000'000;
inline constexpr std::uint64_t kMaxForeignBytes = 256ull << 20;
// The per-song failure of a row holding a value over kMaxForeignValueBytes.
inline constexpr const char* kOversizedValueText = "la canción tiene un campo de más de 1 MB";

class ForeignDatabase {
public:
    using RowFn = std::function<ImportResult<void>(const db::Statement&)>;
    using OversizedFn = std::function<ImportResult<void>(std::int64_t rowid)>;

    static ImportResult<ForeignDatabase> open(const std::filesystem::path& path);

    db::Connection& connection() { return conn_; }

    // Fails unless each table is missing (its statement then fails as usual) or an ordinary
    // table of the file: never a view or a virtual table.
    ImportResult<void> require_tables(std::initializer_list<std::string_view> tables);

    // Reads `columns` of `table` in rowid order; column 0 of each row is the rowid. A row with a
    // value over the limit goes to `on_oversized` instead, and the reading goes on after it.
    ImportResult<void> read_table(std::string_view table, std::string_view columns, const RowFn& on_row,
                                  const OversizedFn& on_oversized);
    // Any statement, under the same budgets; a value over the limit ends it with an error.
    ImportResult<void> each_row(const std::string& sql, const RowFn& on_row);

    // One value of one row, none when it is NULL, too long or of another type.
    std::optional<std::string> text_at(std::string_view table, std::string_view column, std::int64_t rowid);
    std::optional<std::int64_t> integer_at(std::string_view table, std::string_view column, std::int64_t rowid);

private:
    ForeignDatabase(db::Connection conn, std::string name) : conn_(std::move(conn)), name_(std::move(name)) {}
    ImportResult<void> count_row(const db::Statement& stmt);
    // The statement stopped on the row; none when there is no such row or it cannot be read.
    std::optional<db::Statement> value_at(std::string_view table, std::string_view column, std::int64_t rowid);

    db::Connection conn_;
    std::string name_;
    std::uint64_t rows_ = 0;
    std::uint64_t bytes_ = 0;
};

// A stable name of the library file for the source ids of its songs: two libraries of one
// program number their songs alike, so the row id alone does not tell their songs apart.
std::string library_identity(const std::filesystem::path& file);

}  // namespace orlenta::import_engine
