/*
 * Joins two databases into one list of import items. read loads all the lyrics into a map by song
 * id, then walks the song table and has song_item take each song's words out of that map. A song
 * without words, or with a value too long to load, becomes an ImportFailure in the list and the
 * rest go on. A database error or a column of the wrong type ends the whole read instead.
 */
#include "services/import_engine/easyworship_reader.hpp"

#include <unordered_map>

#include "base/unicode_text.hpp"
#include "domain/lyrics.hpp"
#include "domain/song_limits.hpp"
#include "services/import_engine/database_values.hpp"
#include "services/import_engine/foreign_database.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/import_engine/rtf_text.hpp"

namespace orlenta::import_engine {
namespace {

// The words of each song id; none when they were too long to read.
using WordsById = std::unordered_map<std::int64_t, std::optional<std::string>>;

ImportResult<WordsById> read_words(const std::filesystem::path& file) {
    auto db = ForeignDatabase::open(file);
    if (!db) return std::unexpected(db.error());
    if (auto ok = db->require_tables({"word"}); !ok) return std::unexpected(ok.error());
    WordsById words;
    auto done = db->read_table(
        "word", "song_id, words",
        [&](const db::Statement& stmt) -> ImportResult<void> {
            // Column 0 is the rowid that read_table puts in front, so the requested columns start
            // at 1.
            auto id = integer_column(stmt, 1);
            if (!id) return std::unexpected(id.error());
            auto text = optional_text_column(stmt, 2);
            if (!text) return std::unexpected(text.error());
            // NULL words add no entry, which song_item reports as a song without lyrics. When a
            // song_id repeats, the later text replaces the earlier one.
            if (*text) words[*id] = std::move(**text);
            return {};
        },
        [&](std::int64_t rowid) -> ImportResult<void> {
            // The row could not be loaded whole, so only its song_id is fetched. The empty entry
            // tells "too long" apart from "no lyrics".
            if (auto id = db->integer_at("word", "song_id", rowid)) words[*id] = std::nullopt;
            return {};
        });
    if (!done) return std::unexpected(done.error());
    return words;
}

// Read in rowid order after the rowid itself.
std::string song_columns(const std::vector<std::string>& columns) {
    // An optional column the table lacks still takes its place in the list, so the positions that
    // read_song_row relies on do not shift.
    std::string sql = "title, ";
    sql += column_or_null(columns, "author");
    sql += ", ";
    sql += column_or_null(columns, "copyright");
    sql += ", ";
    sql += column_or_null(columns, "reference_number");
    return sql;
}

struct SongRow {
    std::int64_t id = 0;
    std::optional<std::string> title, author, copyright, reference;
};

ImportResult<SongRow> read_song_row(const db::Statement& stmt) {
    SongRow row;
    auto id = integer_column(stmt, 0);
    if (!id) return std::unexpected(id.error());
    row.id = *id;
    // The order must match song_columns; value i sits in column i + 1, after the rowid.
    std::optional<std::string>* texts[] = {&row.title, &row.author, &row.copyright, &row.reference};
    for (int i = 0; i < 4; ++i) {
        auto value = optional_text_column(stmt, i + 1);
        if (!value) return std::unexpected(value.error());
        *texts[i] = std::move(*value);
    }
    return row;
}

ImportItem song_item(SongRow row, WordsById& words, const std::string& library) {
    auto title = row.title.value_or("");
    auto found = words.find(row.id);
    if (found == words.end()) return ImportFailure{title, kNoWordsText};
    auto rtf = std::move(found->second);
    // Taking the entry out frees the lyrics as the songs are built, so both copies of a whole
    // library are not held at once.
    words.erase(found);
    if (!rtf) return ImportFailure{title, kOversizedValueText};
    NewSong song;
    song.title = std::move(title);
    song.authors = split_author_names(row.author.value_or(""));
    song.copyright = std::move(row.copyright);
    // A blank reference number leaves ccli unset instead of storing spaces.
    if (row.reference && !text::trim(*row.reference).empty()) song.ccli = std::move(row.reference);
    for (auto& section : lyrics::split_paragraph_sections(rtf_to_text(*rtf)))
        song.blocks.push_back({section.kind, section.number, std::move(section.lines)});
    song.source = SongSource::EasyWorship;
    song.source_id = library_source_id(row.id, library);
    return finish_read_song(std::move(song));
}

}  // namespace

// "Uno; Dos / Tres" gives three names, and "Uno;;Dos" gives two.
std::vector<std::string> split_author_names(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find_first_of(";/&", start);
        if (end == std::string_view::npos) end = text.size();
        auto name = text::trim(text.substr(start, end - start));
        if (!name.empty()) names.emplace_back(name);
        // The last piece ends at text.size(), so start becomes size + 1 and the loop stops. Empty
        // text makes one pass and gives no names.
        start = end + 1;
    }
    return names;
}

ImportResult<std::vector<ImportItem>> EasyWorshipReader::read() {
    auto words = read_words(words_db_);
    if (!words) return std::unexpected(words.error());
    auto db = ForeignDatabase::open(songs_db_);
    if (!db) return std::unexpected(db.error());
    if (auto ok = db->require_tables({"song"}); !ok) return std::unexpected(ok.error());
    auto columns = table_columns(db->connection(), "song");
    if (!columns) return std::unexpected(columns.error());
    auto library = library_identity(songs_db_);
    std::vector<ImportItem> items;
    auto done = db->read_table(
        "song", song_columns(*columns),
        [&](const db::Statement& stmt) -> ImportResult<void> {
            auto row = read_song_row(stmt);
            if (!row) return std::unexpected(row.error());
            items.push_back(song_item(std::move(*row), *words, library));
            return {};
        },
        [&](std::int64_t rowid) -> ImportResult<void> {
            // song_item does not run for this row, so its words are dropped here. The title is
            // fetched alone; if it is the value that was too long, the lookup fails and the title
            // stays empty.
            words->erase(rowid);
            auto title = db->text_at("song", "title", rowid).value_or("");
            items.push_back(ImportFailure{song_limits::shortened(title), kOversizedValueText});
            return {};
        });
    if (!done) return std::unexpected(done.error());
    return items;
}

}  // namespace orlenta::import_engine
