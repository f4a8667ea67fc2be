/*
 * Reads an OpenLP database into import items in one pass over `songs`. The authors are loaded
 * first into a map by song id, because song_item takes each song's names from it while the rows go
 * by. A row that cannot become a song turns into an ImportFailure in its place in the list,
 * whereas an error from the database or from reading a column ends the whole read and drops the
 * items gathered so far.
 */
#include "services/import_engine/openlp_reader.hpp"

#include <unordered_map>

#include "base/unicode_text.hpp"
#include "domain/song_limits.hpp"
#include "services/import_engine/database_values.hpp"
#include "services/import_engine/foreign_database.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/import_engine/openlyrics_reader.hpp"

namespace orlenta::import_engine {
namespace {

using AuthorsById = std::unordered_map<std::int64_t, std::vector<std::string>>;

// The inner join leaves out links to authors that do not exist, and the sorting gives each song
// its authors in name order.
constexpr const char* kAuthorsSql =
    "SELECT x.song_id, a.display_name FROM authors_songs x "
    "JOIN authors a ON a.id = x.author_id ORDER BY x.song_id, a.display_name";

ImportResult<AuthorsById> read_authors(ForeignDatabase& db) {
    AuthorsById authors;
    auto done = db.each_row(kAuthorsSql, [&](const db::Statement& stmt) -> ImportResult<void> {
        auto id = integer_column(stmt, 0);
        if (!id) return std::unexpected(id.error());
        auto name = optional_text_column(stmt, 1);
        if (!name) return std::unexpected(name.error());
        // NULL and blank names are skipped, so a song with only such authors gets no entry in the
        // map.
        if (*name)
            if (auto trimmed = text::trim(**name); !trimmed.empty()) authors[*id].emplace_back(trimmed);
        return {};
    });
    if (!done) return std::unexpected(done.error());
    return authors;
}

// Read in rowid order (the id is the rowid) after the rowid itself.
std::string song_columns(const std::vector<std::string>& columns) {
    // read_table puts the rowid in column 0, so `id` is column 1, `title` 2 and `ccli_number` 7.
    // song_item reads by these positions, so the two must change together.
    std::string sql = "id, title, ";
    sql += column_or_null(columns, "alternate_title");
    sql += ", lyrics, ";
    sql += column_or_null(columns, "verse_order");
    sql += ", ";
    sql += column_or_null(columns, "copyright");
    sql += ", ";
    sql += column_or_null(columns, "ccli_number");
    return sql;
}

// The outer error stops the import, the inner ImportFailure costs only this song.
ImportResult<ImportItem> song_item(const db::Statement& stmt, AuthorsById& authors, const std::string& library) {
    auto id = integer_column(stmt, 1);
    if (!id) return std::unexpected(id.error());
    std::optional<std::string> texts[6];  // title, alternate title, lyrics, order, copyright, ccli
    for (int i = 0; i < 6; ++i) {
        // Skips the rowid and the id: texts[0] is column 2 and texts[5] is column 7.
        auto value = optional_text_column(stmt, i + 2);
        if (!value) return std::unexpected(value.error());
        texts[i] = std::move(*value);
    }
    auto title = texts[0].value_or("");
    // No lyrics at all is a song without text, not broken XML.
    auto lyrics_text = texts[2].value_or("");
    auto blocks = text::trim(lyrics_text).empty() ? std::vector<LyricBlock>{} : parse_openlp_lyrics(lyrics_text);
    if (!blocks) return ImportFailure{std::move(title), std::move(blocks.error())};
    NewSong song;
    song.title = std::move(title);
    song.alt_title = std::move(texts[1]);
    if (auto found = authors.find(*id); found != authors.end()) {
        // Moves the names out instead of copying them, then erases the emptied entry, so the map
        // shrinks as songs are read.
        song.authors = std::move(found->second);
        authors.erase(found);
    }
    song.copyright = std::move(texts[4]);
    song.ccli = std::move(texts[5]);
    song.verse_order = split_verse_order(texts[3].value_or(""));
    song.blocks = std::move(*blocks);
    song.source = SongSource::OpenLp;
    song.source_id = library_source_id(*id, library);
    return finish_read_song(std::move(song));
}

}  // namespace

ImportResult<std::vector<ImportItem>> OpenLpReader::read() {
    auto db = ForeignDatabase::open(file_);
    if (!db) return std::unexpected(db.error());
    // Must run before the first query, so that no view or virtual table is read under one of these
    // names.
    if (auto ok = db->require_tables({"songs", "authors", "authors_songs"}); !ok) return std::unexpected(ok.error());
    auto authors = read_authors(*db);
    if (!authors) return std::unexpected(authors.error());
    // The optional columns differ between libraries, so the select list is built from those this
    // file has.
    auto columns = table_columns(db->connection(), "songs");
    if (!columns) return std::unexpected(columns.error());
    auto library = library_identity(file_);
    std::vector<ImportItem> items;
    // Both callbacks append to the same list, so oversized rows keep their place in rowid order
    // among the songs.
    auto done = db->read_table(
        "songs", song_columns(*columns),
        [&](const db::Statement& stmt) -> ImportResult<void> {
            auto item = song_item(stmt, *authors, library);
            if (!item) return std::unexpected(item.error());
            items.push_back(std::move(*item));
            return {};
        },
        [&](std::int64_t rowid) -> ImportResult<void> {
            // The row's values were not delivered, so the title is fetched separately. It stays
            // empty if it is NULL or is itself the value over the limit.
            auto title = db->text_at("songs", "title", rowid).value_or("");
            items.push_back(ImportFailure{song_limits::shortened(title), kOversizedValueText});
            return {};
        });
    if (!done) return std::unexpected(done.error());
    return items;
}

}  // namespace orlenta::import_engine
