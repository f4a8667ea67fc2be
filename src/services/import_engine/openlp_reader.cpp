#include "services/import_engine/openlp_reader.hpp"

#include <unordered_map>

#include "base/unicode_text.hpp"
#include "db/song_import_repo.hpp"
#include "services/import_engine/database_values.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/import_engine/openlyrics_reader.hpp"

namespace orlenta::import_engine {
namespace {

using AuthorsById = std::unordered_map<std::int64_t, std::vector<std::string>>;

constexpr const char* kAuthorsSql =
    "SELECT x.song_id, a.display_name FROM authors_songs x "
    "JOIN authors a ON a.id = x.author_id ORDER BY x.song_id, a.display_name";

template <class F>
ImportResult<void> each_row(db::Connection& conn, const std::string& sql, F&& on_row) {
    auto stmt = conn.prepare(sql);
    if (!stmt) return std::unexpected(database_error(stmt.error()));
    while (true) {
        auto step = stmt->step();
        if (!step) return std::unexpected(database_error(step.error()));
        if (!*step) return {};
        if (auto done = on_row(*stmt); !done) return done;
    }
}

ImportResult<AuthorsById> read_authors(db::Connection& conn) {
    AuthorsById authors;
    auto done = each_row(conn, kAuthorsSql, [&](const db::Statement& stmt) -> ImportResult<void> {
        auto id = integer_column(stmt, 0);
        if (!id) return std::unexpected(id.error());
        auto name = optional_text_column(stmt, 1);
        if (!name) return std::unexpected(name.error());
        if (*name)
            if (auto trimmed = text::trim(**name); !trimmed.empty()) authors[*id].emplace_back(trimmed);
        return {};
    });
    if (!done) return std::unexpected(done.error());
    return authors;
}

std::string song_statement(const std::vector<std::string>& columns) {
    std::string sql = "SELECT id, title, ";
    sql += column_or_null(columns, "alternate_title");
    sql += ", lyrics, ";
    sql += column_or_null(columns, "verse_order");
    sql += ", ";
    sql += column_or_null(columns, "copyright");
    sql += ", ";
    sql += column_or_null(columns, "ccli_number");
    return sql + " FROM songs ORDER BY id";
}

ImportResult<ImportItem> song_item(const db::Statement& stmt, AuthorsById& authors) {
    auto id = integer_column(stmt, 0);
    if (!id) return std::unexpected(id.error());
    std::optional<std::string> texts[6];  // title, alternate title, lyrics, order, copyright, ccli
    for (int i = 0; i < 6; ++i) {
        auto value = optional_text_column(stmt, i + 1);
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
        song.authors = std::move(found->second);
        authors.erase(found);
    }
    song.copyright = std::move(texts[4]);
    song.ccli = std::move(texts[5]);
    song.verse_order = split_verse_order(texts[3].value_or(""));
    song.blocks = std::move(*blocks);
    song.source = SongSource::OpenLp;
    song.source_id = std::to_string(*id);
    return finish_read_song(std::move(song));
}

}  // namespace

ImportResult<std::vector<ImportItem>> OpenLpReader::read() {
    auto conn = song_import_repo::open_foreign(file_);
    if (!conn) return std::unexpected(database_error(conn.error()));
    auto authors = read_authors(*conn);
    if (!authors) return std::unexpected(authors.error());
    auto columns = table_columns(*conn, "songs");
    if (!columns) return std::unexpected(columns.error());
    std::vector<ImportItem> items;
    auto done = each_row(*conn, song_statement(*columns), [&](const db::Statement& stmt) -> ImportResult<void> {
        auto item = song_item(stmt, *authors);
        if (!item) return std::unexpected(item.error());
        items.push_back(std::move(*item));
        return {};
    });
    if (!done) return std::unexpected(done.error());
    return items;
}

}  // namespace orlenta::import_engine
