/*
 * Finds the reader for a path by walking the table in library_formats(). open_library sends a
 * folder to open_folder, which tries known layouts and then file extensions, and anything else to
 * open_file, which goes by extension and lets the table's probes decide about SQLite files. A
 * probe answers with a reader, with nothing so that the next row is tried, or with an error that
 * ends the search. The column and folder helpers at the end serve these probes and the database
 * readers.
 */
#include "services/import_engine/library_formats.hpp"

#include <algorithm>

#include "base/file_paths.hpp"
#include "db/song_import_repo.hpp"
#include "services/import_engine/easyworship_reader.hpp"
#include "services/import_engine/openlp_reader.hpp"
#include "services/import_engine/openlyrics_reader.hpp"
#include "services/import_engine/source_files.hpp"
#include "services/import_engine/text_files_reader.hpp"

namespace orlenta::import_engine {
namespace {

// Gives each reader class a plain function with the FilesOpener signature, so the table can store
// a pointer to it.
template <class Reader>
ReaderPtr open_files(std::vector<std::filesystem::path> paths) {
    return std::make_unique<Reader>(std::move(paths));
}

ImportError format_error(std::string text) { return {ImportError::Kind::Format, std::move(text)}; }
ImportError sqlite_error(const db::SqliteError& e) { return {ImportError::Kind::Sqlite, e.message}; }

bool ascii_iequals(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes must be compared first, because std::equal with three iterators would read past
    // the end of a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// EasyWorship 6 keeps "songs.db" and "songwords.db" side by side in its data folder; users
// pick that folder, the profile folder above "Databases/Data", or a folder holding "Data".
std::optional<ReaderPtr> probe_easyworship_folder(const std::filesystem::path& folder) {
    for (const auto& candidate : {folder, folder / "Databases" / "Data", folder / "Data"}) {
        auto songs = find_child_case_insensitive(candidate, "songs.db");
        auto words = find_child_case_insensitive(candidate, "songwords.db");
        // Both databases must be in the same candidate folder. A candidate that does not exist
        // simply yields no match, and the next one is tried.
        if (songs && words) return std::make_unique<EasyWorshipReader>(std::move(*songs), std::move(*words));
    }
    return std::nullopt;
}

// Judges by the neighbouring files and not by the connection, so the user may pick either of the
// two databases. A bare "songs.db" has an empty parent path, which is replaced by "." to search
// the current folder.
ImportResult<std::optional<ReaderPtr>> probe_easyworship_database(db::Connection&, const std::filesystem::path& file) {
    auto folder = file.parent_path();
    return probe_easyworship_folder(folder.empty() ? std::filesystem::path(".") : folder);
}

// Claims the file only if `songs` has a `lyrics` column and `authors_songs` exists, since a
// missing table gives an empty column list. The reader gets the path and opens the file itself, so
// it does not depend on this connection.
ImportResult<std::optional<ReaderPtr>> probe_openlp_database(db::Connection& conn, const std::filesystem::path& file) {
    auto songs = table_columns(conn, "songs");
    if (!songs) return std::unexpected(songs.error());
    if (std::find(songs->begin(), songs->end(), "lyrics") == songs->end()) return std::nullopt;
    auto links = table_columns(conn, "authors_songs");
    if (!links) return std::unexpected(links.error());
    if (links->empty()) return std::nullopt;
    return std::make_unique<OpenLpReader>(file);
}

// Layout probes run over the whole table before any extension is looked at, so stray text files
// beside a pair of databases do not win. After that the first format with at least one file takes
// the folder alone: 3 xml and 10 txt files give a reader for the 3 xml files.
ImportResult<ReaderPtr> open_folder(const std::filesystem::path& folder) {
    for (const auto& format : library_formats())
        if (format.probe_folder)
            if (auto reader = format.probe_folder(folder)) return std::move(*reader);
    for (const auto& format : library_formats()) {
        if (!format.open_files) continue;
        auto files = list_files_with_extensions(folder, format.extensions);
        if (!files) return std::unexpected(ImportError{ImportError::Kind::Io, files.error()});
        if (!files->empty()) return format.open_files(std::move(*files));
    }
    return std::unexpected(format_error(folder.string()));
}

ImportResult<ReaderPtr> probe_database(const std::filesystem::path& file) {
    // Must come before the open, so that SQLite never gets to open a special file.
    if (files::is_special_file(file)) return std::unexpected(ImportError{ImportError::Kind::Io, std::string(files::kNotRegularText)});
    auto conn = song_import_repo::open_foreign(file);
    if (!conn) return std::unexpected(sqlite_error(conn.error()));
    for (const auto& format : library_formats()) {
        if (!format.probe_database) continue;
        auto reader = format.probe_database(*conn, file);
        if (!reader) return std::unexpected(reader.error());
        // The outer value says the probe ran without error, the inner one that it claimed the
        // file.
        if (*reader) return std::move(**reader);
    }
    // No row claimed it; still a file that must be a database.
    if (auto columns = table_columns(*conn, "songs"); !columns) return std::unexpected(columns.error());
    return std::unexpected(format_error(kUnknownDatabaseText));
}

// Database extensions are handled before the table, because their format depends on the content
// and no row lists them. The .mb extension gets a message of its own instead of the general format
// error.
ImportResult<ReaderPtr> open_file(const std::filesystem::path& path) {
    auto ext = lower_extension(path);
    if (ext == "db" || ext == "sqlite" || ext == "sqlite3") return probe_database(path);
    if (ext == "mb") return std::unexpected(format_error(kEasyWorship2009Text));
    for (const auto& format : library_formats())
        if (format.open_files && std::find(format.extensions.begin(), format.extensions.end(), ext) != format.extensions.end())
            return format.open_files({path});
    return std::unexpected(format_error(path.string()));
}

}  // namespace

const std::vector<LibraryFormat>& library_formats() {
    // The order matters: the openlp probe looks at the tables of the file itself, while the
    // easyworship6 probe accepts any database lying beside the right pair of files, so it must
    // come second. The table is built once and never changed, which keeps the pointers from
    // find_library_format valid.
    static const std::vector<LibraryFormat> formats = {
        {.id = "openlp", .source = SongSource::OpenLp, .probe_database = probe_openlp_database},
        {.id = "easyworship6", .source = SongSource::EasyWorship, .probe_folder = probe_easyworship_folder,
         .probe_database = probe_easyworship_database},
        {.id = "openlyrics", .source = SongSource::OpenLyrics, .extensions = {"xml"}, .open_files = open_files<OpenLyricsReader>},
        {.id = "text", .source = SongSource::EasyWorship, .extensions = {"rtf", "txt"}, .open_files = open_files<TextFilesReader>},
    };
    return formats;
}

const LibraryFormat* find_library_format(std::string_view id) {
    for (const auto& format : library_formats())
        if (format.id == id) return &format;
    return nullptr;
}

ImportResult<ReaderPtr> open_library(const std::filesystem::path& path) {
    std::error_code ec;
    // With the error code overload a path that is missing or cannot be queried counts as no folder
    // and goes on to open_file instead of throwing.
    if (std::filesystem::is_directory(path, ec)) return open_folder(path);
    return open_file(path);
}

ImportResult<std::vector<std::string>> table_columns(db::Connection& conn, std::string_view table) {
    auto columns = song_import_repo::table_columns(conn, table);
    if (!columns) return std::unexpected(sqlite_error(columns.error()));
    return std::move(*columns);
}

// NULL in place of a missing column keeps the positions in the select list unchanged. `wanted`
// must be lower case like the list, and the returned view lives only as long as the caller's
// string.
std::string_view column_or_null(const std::vector<std::string>& columns, std::string_view wanted) {
    return std::find(columns.begin(), columns.end(), wanted) != columns.end() ? wanted : std::string_view("NULL");
}

std::optional<std::filesystem::path> find_child_case_insensitive(const std::filesystem::path& folder,
                                                                 std::string_view name) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        // Returns the name as stored on disk, which a case-sensitive file system needs. If two
        // entries differ only in case, the directory's unspecified order decides.
        if (ascii_iequals(it->path().filename().string(), name)) return it->path();
    }
    return std::nullopt;
}

}  // namespace orlenta::import_engine
