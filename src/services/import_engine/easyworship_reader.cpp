#include "services/import_engine/easyworship_reader.hpp"

#include <unordered_map>

#include "base/unicode_text.hpp"
#include "db/song_import_repo.hpp"
#include "domain/lyrics.hpp"
#include "services/import_engine/database_values.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/import_engine/rtf_text.hpp"

namespace orlenta::import_engine {
namespace {

using WordsById = std::unordered_map<std::int64_t, std::string>;

ImportResult<WordsById> read_words(const std::filesystem::path& file) {
    auto conn = song_import_repo::open_foreign(file);
    if (!conn) return std::unexpected(database_error(conn.error()));
    auto stmt = conn->prepare("SELECT song_id, words FROM word");
    if (!stmt) return std::unexpected(database_error(stmt.error()));
    WordsById words;
    while (true) {
        auto row = stmt->step();
        if (!row) return std::unexpected(database_error(row.error()));
        if (!*row) break;
        auto id = integer_column(*stmt, 0);
        if (!id) return std::unexpected(id.error());
        auto text = optional_text_column(*stmt, 1);
        if (!text) return std::unexpected(text.error());
        if (*text) words[*id] = std::move(**text);
    }
    return words;
}

std::string song_statement(const std::vector<std::string>& columns) {
    std::string sql = "SELECT rowid, title, ";
    sql += column_or_null(columns, "author");
    sql += ", ";
    sql += column_or_null(columns, "copyright");
    sql += ", ";
    sql += column_or_null(columns, "reference_number");
    return sql + " FROM song ORDER BY rowid";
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
    std::optional<std::string>* texts[] = {&row.title, &row.author, &row.copyright, &row.reference};
    for (int i = 0; i < 4; ++i) {
        auto value = optional_text_column(stmt, i + 1);
        if (!value) return std::unexpected(value.error());
        *texts[i] = std::move(*value);
    }
    return row;
}

ImportItem song_item(SongRow row, WordsById& words) {
    auto title = row.title.value_or("");
    auto found = words.find(row.id);
    if (found == words.end()) return ImportFailure{title, kNoWordsText};
    auto rtf = std::move(found->second);
    words.erase(found);
    NewSong song;
    song.title = std::move(title);
    song.authors = split_author_names(row.author.value_or(""));
    song.copyright = std::move(row.copyright);
    if (row.reference && !text::trim(*row.reference).empty()) song.ccli = std::move(row.reference);
    for (auto& section : lyrics::split_paragraph_sections(rtf_to_text(rtf)))
        song.blocks.push_back({section.kind, section.number, std::move(section.lines)});
    song.source = SongSource::EasyWorship;
    song.source_id = std::to_string(row.id);
    return finish_read_song(std::move(song));
}

}  // namespace

std::vector<std::string> split_author_names(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find_first_of(";/&", start);
        if (end == std::string_view::npos) end = text.size();
        auto name = text::trim(text.substr(start, end - start));
        if (!name.empty()) names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

ImportResult<std::vector<ImportItem>> EasyWorshipReader::read() {
    auto words = read_words(words_db_);
    if (!words) return std::unexpected(words.error());
    auto conn = song_import_repo::open_foreign(songs_db_);
    if (!conn) return std::unexpected(database_error(conn.error()));
    auto columns = table_columns(*conn, "song");
    if (!columns) return std::unexpected(columns.error());
    auto stmt = conn->prepare(song_statement(*columns));
    if (!stmt) return std::unexpected(database_error(stmt.error()));
    std::vector<ImportItem> items;
    while (true) {
        auto step = stmt->step();
        if (!step) return std::unexpected(database_error(step.error()));
        if (!*step) break;
        auto row = read_song_row(*stmt);
        if (!row) return std::unexpected(row.error());
        items.push_back(song_item(std::move(*row), *words));
    }
    return items;
}

}  // namespace orlenta::import_engine
