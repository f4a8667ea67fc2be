// The list and the search run in two steps inside one read snapshot: first the ordered ids of
// the page, then the rows of those ids with their tags and snippets. The snippet and the tag
// subquery thus run for the page only, never for every match. The rows and their order are
// those of one plain statement per request; only the work done for rows outside the page goes.
#include "db/song_queries.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "base/unicode_text.hpp"
#include "db/song_rank.hpp"
#include "db/song_snippet.hpp"
#include "db/song_statement.hpp"
#include "domain/fts_match.hpp"

namespace orlenta {
namespace {

using db::DbResult;

// The full-text table is always the outer loop: probing it by rowid would parse the match
// again for every row.
constexpr const char* kMatchSource = "songs_fts CROSS JOIN songs s ON s.id = songs_fts.rowid";

// Ranks with bm25() and the weights title 10, alternative title 5, author 2, lyrics 1, CCLI 3
// and tags 2, exactly for the rows that can reach the page (see song_rank.hpp).
[[maybe_unused]] const bool kSongRankRegistered = (song_rank::register_for_new_connections(), true);
[[maybe_unused]] const bool kSongSnippetRegistered = (song_snippet::register_for_new_connections(), true);

std::string order_text(SongSort sort, bool match, int limit_parameter) {
    switch (sort) {
    case SongSort::Relevance:
        if (!match) return "s.title COLLATE NOCASE";
        return "song_rank(songs_fts, ?" + std::to_string(limit_parameter) + " + ?" + std::to_string(limit_parameter + 1) +
               ", 10.0, 5.0, 2.0, 1.0, 3.0, 2.0), s.title COLLATE NOCASE";
    case SongSort::Title: return "s.title COLLATE NOCASE";
    case SongSort::Recent: return "s.updated_at DESC, s.id DESC";
    case SongSort::Author: return "s.author IS NULL, s.author COLLATE NOCASE, s.title COLLATE NOCASE";
    }
    return "s.title COLLATE NOCASE";
}

// The ordered ids of one page. Parameters: match, tag, limit, offset, numbered in that order
// from ?1 over those present.
std::string page_sql(bool match, bool tag, SongSort sort) {
    std::string sql = "SELECT s.id FROM ";
    sql += match ? kMatchSource : "songs s";
    int parameter = 0;
    std::vector<std::string> conditions;
    if (match) conditions.push_back("songs_fts MATCH ?" + std::to_string(++parameter));
    if (tag)
        conditions.push_back("EXISTS (SELECT 1 FROM song_tags t WHERE t.song_id = s.id AND t.tag = ?" +
                             std::to_string(++parameter) + ")");
    for (std::size_t i = 0; i < conditions.size(); ++i) sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    sql += " ORDER BY ";
    sql += order_text(sort, match, parameter + 1);
    sql += " LIMIT ?" + std::to_string(parameter + 1) + " OFFSET ?" + std::to_string(parameter + 2);
    return sql;
}

// Every combination built once, so that each text keeps its place in the statement cache.
const char* cached_page_sql(bool match, bool tag, SongSort sort) {
    static const auto table = [] {
        std::array<std::string, 16> texts;
        for (int i = 0; i < 16; ++i) texts[static_cast<std::size_t>(i)] = page_sql(i & 1, i & 2, static_cast<SongSort>(i >> 2));
        return texts;
    }();
    return table[static_cast<std::size_t>((match ? 1 : 0) | (tag ? 2 : 0) | (static_cast<int>(sort) << 2))].c_str();
}

constexpr const char* kRowsPlain =
    "SELECT s.id, s.title, s.author, s.ccli, s.musical_key, s.bpm, s.updated_at,\n"
    "(SELECT group_concat(tag, char(31)) FROM (SELECT tag FROM song_tags WHERE song_id = s.id ORDER BY tag)),\n"
    "NULL\n"
    "FROM songs s WHERE s.id IN (SELECT value FROM json_each(?1))";
// "+" keeps the id list from becoming a rowid probe of the full-text table.
const std::string kRowsMatched =
    std::string("SELECT s.id, s.title, s.author, s.ccli, s.musical_key, s.bpm, s.updated_at,\n"
                "(SELECT group_concat(tag, char(31)) FROM (SELECT tag FROM song_tags WHERE song_id = s.id ORDER BY tag)),\n") +
    song_snippet::kLyricsSnippetSql + "\n"
    "FROM songs_fts CROSS JOIN songs s ON s.id = songs_fts.rowid\n"
    "WHERE songs_fts MATCH ?1 AND +songs_fts.rowid IN (SELECT value FROM json_each(?2))";

const std::string kSearchInOneStep =
    std::string("SELECT s.id, s.title, s.author,\n") + song_snippet::kLyricsSnippetSql + " AS snip,\n"
    "song_rank(songs_fts, ?2, 10.0, 5.0, 2.0, 1.0, 3.0, 2.0) AS rank\n"
    "FROM songs_fts CROSS JOIN songs s ON s.id = songs_fts.rowid\n"
    "WHERE songs_fts MATCH ?1\n"
    "ORDER BY rank LIMIT ?2";
constexpr const char* kSearchPage =
    "SELECT s.id, song_rank(songs_fts, ?2, 10.0, 5.0, 2.0, 1.0, 3.0, 2.0) AS rank\n"
    "FROM songs_fts CROSS JOIN songs s ON s.id = songs_fts.rowid\n"
    "WHERE songs_fts MATCH ?1\n"
    "ORDER BY rank LIMIT ?2";
constexpr const char* kCount = "SELECT count(*) FROM songs";
constexpr const char* kTagCounts =
    "SELECT tag, count(*) FROM song_tags GROUP BY tag COLLATE NOCASE ORDER BY tag COLLATE NOCASE";

std::string id_list(const std::vector<std::int64_t>& ids) {
    std::string json = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) json += ',';
        json += std::to_string(ids[i]);
    }
    json += ']';
    return json;
}

// The rows of the page's ids, in the page's order.
DbResult<std::vector<SongListRow>> load_rows(db::Connection& conn, const std::optional<std::string>& match,
                                             const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return std::vector<SongListRow>{};
    auto stmt = ORLENTA_TRY(conn.cached(match ? std::string_view(kRowsMatched) : std::string_view(kRowsPlain)));
    auto list = id_list(ids);
    if (match) stmt->bind(1, *match).bind(2, list);
    else stmt->bind(1, list);
    std::unordered_map<std::int64_t, std::size_t> position;
    for (std::size_t i = 0; i < ids.size(); ++i) position.emplace(ids[i], i);
    std::vector<std::optional<SongListRow>> slots(ids.size());
    while (ORLENTA_TRY(stmt->step())) {
        SongListRow row;
        row.id = stmt->int64(0);
        row.title = stmt->text(1);
        row.author = stmt->opt_text(2);
        row.ccli = stmt->opt_text(3);
        row.key = stmt->opt_text(4);
        row.bpm = ORLENTA_TRY(db::read_u16(*stmt, 5));
        row.updated_at = stmt->int64(6);
        row.tags = split_unit_separated(stmt->opt_text(7));
        row.snippet = stmt->opt_text(8);
        if (auto it = position.find(row.id); it != position.end()) slots[it->second] = std::move(row);
    }
    std::vector<SongListRow> rows;
    rows.reserve(ids.size());
    for (auto& slot : slots)
        if (slot) rows.push_back(std::move(*slot));
    return rows;
}

}  // namespace

std::vector<std::string> split_unit_separated(const std::optional<std::string>& text) {
    std::vector<std::string> out;
    if (!text) return out;
    std::size_t start = 0;
    for (;;) {
        auto at = text->find('\x1f', start);
        out.push_back(text->substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

namespace song_repo {

DbResult<std::vector<SongListRow>> list_songs(db::Connection& conn, const SongQuery& query) {
    auto match = query.text ? fts::build_match_expression(*query.text) : std::nullopt;
    std::optional<std::string_view> tag;
    if (query.tag) {
        auto trimmed = text::trim(*query.tag);
        if (!trimmed.empty()) tag = trimmed;
    }
    auto limit = std::min(query.limit.value_or(kDefaultListLimit), kMaxListLimit);
    auto offset = query.offset.value_or(0);

    // One read snapshot for both steps, ended (never kept) whatever happens.
    auto snapshot = ORLENTA_TRY(db::Transaction::begin(conn));
    std::vector<std::int64_t> ids;
    {
        auto stmt = ORLENTA_TRY(conn.cached(cached_page_sql(match.has_value(), tag.has_value(), query.sort)));
        int parameter = 0;
        if (match) stmt->bind(++parameter, *match);
        if (tag) stmt->bind(++parameter, *tag);
        stmt->bind(parameter + 1, static_cast<std::int64_t>(limit)).bind(parameter + 2, static_cast<std::int64_t>(offset));
        while (ORLENTA_TRY(stmt->step())) ids.push_back(stmt->int64(0));
    }
    return load_rows(conn, match, ids);
}

namespace {

// A one-letter word has no prefix index: its term list is merged anew by every statement that
// matches it, which costs more than the snippets of the rows the single statement ranks.
bool has_one_letter_word(std::string_view text) {
    for (auto word : fts::match_words(text)) {
        std::size_t pos = 0;
        text::next_char(word, pos);
        if (pos == word.size()) return true;
    }
    return false;
}

DbResult<std::vector<SongSearchHit>> search_in_one_step(db::Connection& conn, const std::string& match, std::uint32_t limit) {
    auto stmt = ORLENTA_TRY(conn.cached(kSearchInOneStep));
    stmt->bind(1, match).bind(2, static_cast<std::int64_t>(limit));
    std::vector<SongSearchHit> hits;
    while (ORLENTA_TRY(stmt->step()))
        hits.push_back({stmt->int64(0), stmt->text(1), stmt->opt_text(2), stmt->text(3), stmt->real(4)});
    return hits;
}

}  // namespace

DbResult<std::vector<SongSearchHit>> search_songs(db::Connection& conn, std::string_view text, std::uint32_t limit) {
    auto match = fts::build_match_expression(text);
    if (!match) return std::vector<SongSearchHit>{};
    limit = std::min(limit, kMaxSearchLimit);
    if (has_one_letter_word(text)) return search_in_one_step(conn, *match, limit);
    // One read snapshot for both steps, ended (never kept) whatever happens.
    auto snapshot = ORLENTA_TRY(db::Transaction::begin(conn));
    std::vector<std::int64_t> ids;
    std::vector<double> ranks;
    {
        auto stmt = ORLENTA_TRY(conn.cached(kSearchPage));
        stmt->bind(1, *match).bind(2, static_cast<std::int64_t>(limit));
        while (ORLENTA_TRY(stmt->step())) {
            ids.push_back(stmt->int64(0));
            ranks.push_back(stmt->real(1));
        }
    }
    auto rows = ORLENTA_TRY(load_rows(conn, match, ids));
    std::vector<SongSearchHit> hits;
    hits.reserve(rows.size());
    for (std::size_t i = 0, r = 0; i < ids.size() && r < rows.size(); ++i) {
        if (rows[r].id != ids[i]) continue;
        auto& row = rows[r++];
        hits.push_back({row.id, std::move(row.title), std::move(row.author), row.snippet.value_or(""), ranks[i]});
    }
    return hits;
}

DbResult<std::int64_t> count_songs(db::Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.prepare(kCount));
    if (!ORLENTA_TRY(stmt.step())) return 0;
    return stmt.int64(0);
}

DbResult<std::vector<std::int64_t>> list_song_ids_by_title(db::Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.prepare("SELECT id FROM songs ORDER BY title COLLATE NOCASE"));
    std::vector<std::int64_t> ids;
    while (ORLENTA_TRY(stmt.step())) ids.push_back(stmt.int64(0));
    return ids;
}

DbResult<std::vector<SongTagCount>> list_tag_counts(db::Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.cached(kTagCounts));
    std::vector<SongTagCount> counts;
    while (ORLENTA_TRY(stmt->step())) counts.push_back({stmt->text(0), stmt->int64(1)});
    return counts;
}

}  // namespace song_repo
}  // namespace orlenta
