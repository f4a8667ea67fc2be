#pragma once
// The song library formats and how a chosen file or folder finds its reader.
//
// Each format is one row, found by its stable id. Rows are tried in table order, so a row that
// must win over another comes first. A row can claim:
// - files by extension (a chosen file, or all such files of a chosen folder);
// - a folder by a layout of its own (databases found inside it);
// - a SQLite database file, by looking at its tables.
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "services/import_engine/import_engine.hpp"

namespace orlenta::import_engine {

using FilesOpener = ReaderPtr (*)(std::vector<std::filesystem::path> paths);
using FolderProbe = std::optional<ReaderPtr> (*)(const std::filesystem::path& folder);
// The database is open read-only; `file` is its path.
using DatabaseProbe = ImportResult<std::optional<ReaderPtr>> (*)(db::Connection& conn, const std::filesystem::path& file);

struct LibraryFormat {
    std::string_view id;
    SongSource source;
    std::vector<std::string_view> extensions;  // lower case, without the dot
    FilesOpener open_files = nullptr;
    FolderProbe probe_folder = nullptr;
    DatabaseProbe probe_database = nullptr;
};

const std::vector<LibraryFormat>& library_formats();
const LibraryFormat* find_library_format(std::string_view id);

// The reader for a chosen file or folder; nothing of the library is read yet.
ImportResult<ReaderPtr> open_library(const std::filesystem::path& path);

inline constexpr const char* kEasyWorship2009Text = "EasyWorship 2009 (Paradox .MB): actualice a EW6+ o exporte a RTF";
inline constexpr const char* kUnknownDatabaseText = "base SQLite sin tablas de OpenLP ni EasyWorship";

// For database readers: the table's lower-cased column names (empty when it does not exist),
// and a select expression for a column a library may lack.
ImportResult<std::vector<std::string>> table_columns(db::Connection& conn, std::string_view table);
std::string_view column_or_null(const std::vector<std::string>& columns, std::string_view wanted);
// The first entry of the folder named `name`, ASCII letters compared without case.
std::optional<std::filesystem::path> find_child_case_insensitive(const std::filesystem::path& folder,
                                                                 std::string_view name);

}  // namespace orlenta::import_engine
