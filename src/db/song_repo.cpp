/*
 * Stores and loads whole songs: a row in songs, its blocks and tags in their own tables, and two
 * things derived from them, the content hash and the songs_fts row. A save runs from upsert_song
 * through the insert or the update into write_blocks_and_tags, which ends in reindex_song; that
 * step reads the stored rows back, so it has to come last. Only upsert_song opens a transaction.
 * Other callers of insert_song or write_blocks_and_tags need one of their own if the parts are to
 * land together.
 */
#include "db/song_repo.hpp"

#include <algorithm>

#include "base/unicode_text.hpp"
#include "base/uuid.hpp"
#include "db/song_statement.hpp"
#include "domain/lyrics.hpp"

namespace orlenta {
namespace {

// The uuid, source and source_id are left alone, so an imported song that is edited later is still
// found by its source id.
constexpr const char* kUpdateSong =
    "UPDATE songs SET title = ?2, alt_title = ?3, author = ?4, copyright = ?5, ccli = ?6,\n"
    "musical_key = ?7, bpm = ?8, notes = ?9, verse_order = ?10, updated_at = unixepoch()\n"
    "WHERE id = ?1";
constexpr const char* kDeleteBlocks = "DELETE FROM song_blocks WHERE song_id = ?1";
constexpr const char* kFindBySource = "SELECT id FROM songs WHERE source = ?1 AND source_id = ?2";
constexpr const char* kFindSameLyrics =
    "SELECT id, source_id FROM songs WHERE source = ?1 AND content_hash = ?2 AND source_id IS NOT NULL";
constexpr const char* kInsertSong =
    "INSERT INTO songs (uuid, title, alt_title, author, copyright, ccli, musical_key, bpm, notes,\n"
    "verse_order, source, source_id)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kWriteBlock =
    "INSERT OR REPLACE INTO song_blocks (song_id, kind, number, position, text)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kDeleteTags = "DELETE FROM song_tags WHERE song_id = ?1";
// OR IGNORE lets a list that repeats a tag through: a row that breaks a uniqueness constraint is
// skipped and the save goes on.
constexpr const char* kWriteTag = "INSERT OR IGNORE INTO song_tags (song_id, tag) VALUES (?1, ?2)";
constexpr const char* kWriteHash = "UPDATE songs SET content_hash = ?2 WHERE id = ?1";
constexpr const char* kDeleteFts = "DELETE FROM songs_fts WHERE rowid = ?1";
// The inner SELECT sorts the blocks so that the lyrics are joined in song order. The index row
// takes the song id as its rowid, which is what searches join on; for an id without a song nothing
// is inserted.
constexpr const char* kInsertFts =
    "INSERT INTO songs_fts (rowid, title, alt_title, author, lyrics, ccli, tags)\n"
    "SELECT s.id, s.title, coalesce(s.alt_title, ''), coalesce(s.author, ''),\n"
    "coalesce((SELECT group_concat(b.text, char(10))\n"
    "FROM (SELECT text FROM song_blocks WHERE song_id = s.id ORDER BY position) b), ''),\n"
    "coalesce(s.ccli, ''),\n"
    "coalesce((SELECT group_concat(tag, ' ') FROM song_tags WHERE song_id = s.id), '')\n"
    "FROM songs s WHERE s.id = ?1";
constexpr const char* kLoadBlocks = "SELECT kind, number, text FROM song_blocks WHERE song_id = ?1 ORDER BY position";
constexpr const char* kSongRow =
    "SELECT id, title, alt_title, author, copyright, ccli, musical_key, bpm, notes, verse_order\n"
    "FROM songs WHERE id = ?1";
constexpr const char* kLoadTags = "SELECT tag FROM song_tags WHERE song_id = ?1 ORDER BY tag";
constexpr const char* kAllSongIds = "SELECT id FROM songs ORDER BY id";
constexpr const char* kDeleteSong = "DELETE FROM songs WHERE id = ?1";
// "IS NOT ?3" also works when ?3 is NULL: it is then true for every stored id, where "<>" would
// give NULL and drop them all. The tests against '' keep an empty hash or a blank title from
// matching anything. same_lyrics is 1 or 0, never NULL, so lyric matches sort first.
constexpr const char* kFindDuplicates =
    "SELECT id, title, content_hash IS NOT NULL AND content_hash = ?1 AS same_lyrics\n"
    "FROM songs\n"
    "WHERE id IS NOT ?3\n"
    "AND ((?1 <> '' AND content_hash = ?1) OR (?2 <> '' AND title = ?2 COLLATE NOCASE))\n"
    "ORDER BY same_lyrics DESC, title COLLATE NOCASE LIMIT 5";

using db::DbResult;

// Blank text is stored as NULL, so an emptied field and one that was never filled in look the same
// to readers.
std::optional<std::string> trimmed_or_null(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto trimmed = text::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// Parameters 2 to 10 of the song update, 2 to 10 of the song insert: the same column values.
void bind_song_columns(db::Statement& stmt, const NewSong& song) {
    auto verse_order = join(filter_verse_order(song), " ");
    stmt.bind(2, std::string(text::trim(song.title)))
        .bind(3, trimmed_or_null(song.alt_title))
        .bind(4, join_authors(song.authors))
        .bind(5, trimmed_or_null(song.copyright))
        .bind(6, trimmed_or_null(song.ccli))
        .bind(7, trimmed_or_null(song.key))
        .bind(8, song.bpm ? std::optional<std::int64_t>(*song.bpm) : std::nullopt)
        .bind(9, trimmed_or_null(song.notes))
        .bind(10, verse_order);
}

std::vector<std::string> split_block_text(std::string_view text) {
    std::vector<std::string> lines;
    for (auto line : text::split_lines(text)) lines.emplace_back(line);
    return lines;
}

DbResult<std::vector<std::string>> load_tags(db::Connection& conn, std::int64_t song_id) {
    auto stmt = ORLENTA_TRY(conn.cached(kLoadTags));
    stmt->bind(1, song_id);
    std::vector<std::string> tags;
    while (ORLENTA_TRY(stmt->step())) tags.push_back(stmt->text(0));
    return tags;
}

DbResult<void> run_for_id(db::Connection& conn, const char* sql, std::int64_t id) {
    auto stmt = ORLENTA_TRY(conn.cached(sql));
    stmt->bind(1, id);
    return stmt->run();
}

// Without an id this inserts, and insert_song may answer with the id of a song imported before,
// which then stays as it was. With an id the header is updated and the blocks and tags are written
// anew.
DbResult<std::int64_t> upsert_in_transaction(db::Connection& conn, std::optional<std::int64_t> id, const NewSong& song) {
    if (!id) return ORLENTA_TRY(song_repo::insert_song(conn, song)).id;
    {
        auto stmt = ORLENTA_TRY(conn.cached(kUpdateSong));
        stmt->bind(1, *id);
        bind_song_columns(*stmt, song);
        ORLENTA_TRY(stmt->run());
    }
    // The count has to be read before the next statement replaces it. Zero means no song has this
    // id, and stopping here keeps blocks and tags from being written for it.
    if (conn.changes() == 0) return std::unexpected(song_repo::no_rows_error());
    // write_blocks_and_tags removes old tags but not old blocks. Without this delete, a song cut
    // from four blocks to three could keep a stale one.
    ORLENTA_TRY(run_for_id(conn, kDeleteBlocks, *id));
    ORLENTA_TRY(song_repo::write_blocks_and_tags(conn, *id, song));
    return *id;
}

// A song already imported: the same source id, or the same row of another copy of the library
// (or an id stored before libraries were told apart) with the same lyrics.
DbResult<std::optional<std::int64_t>> find_imported(db::Connection& conn, const NewSong& song) {
    // song.source_id must be set, as it is dereferenced below; insert_song checks it before
    // calling.
    auto source = song_source_stored_text(song.source);
    {
        auto stmt = ORLENTA_TRY(conn.cached(kFindBySource));
        stmt->bind(1, source).bind(2, *song.source_id);
        if (ORLENTA_TRY(stmt->step())) return stmt->int64(0);
    }
    auto hash = lyrics::content_hash(song.blocks);
    // A song without lyrics has nothing to compare, and reindex_song stores NULL for such songs,
    // so no row could match.
    if (hash.empty()) return std::nullopt;
    auto stmt = ORLENTA_TRY(conn.cached(kFindSameLyrics));
    stmt->bind(1, source).bind(2, hash);
    // Equal lyrics alone are not enough: the row part of both source ids must agree too, so songs
    // from different rows stay separate even when their words are the same.
    while (ORLENTA_TRY(stmt->step()))
        if (source_id_row(stmt->text(1)) == source_id_row(*song.source_id)) return stmt->int64(0);
    return std::nullopt;
}

}  // namespace

void to_json(Json& json, const DuplicateCandidate& candidate) {
    json = Json::object();
    json["id"] = candidate.id;
    json["title"] = candidate.title;
    json["reason"] = candidate.reason == DuplicateReason::SameLyrics ? "same_lyrics" : "same_title";
}

// Names are trimmed and blank ones dropped: " Ann ", "" and "Bo" give "Ann, Bo". With no name left
// the column becomes NULL.
std::optional<std::string> join_authors(const std::vector<std::string>& authors) {
    std::vector<std::string> names;
    for (const auto& author : authors)
        if (auto name = text::trim(author); !name.empty()) names.emplace_back(name);
    if (names.empty()) return std::nullopt;
    return join(names, ", ");
}

// Keeps the order and the repeats and drops codes that no block has: with blocks for A and B, the
// order A X B A becomes A B A.
std::vector<std::string> filter_verse_order(const NewSong& song) {
    auto codes = lyrics::block_order_codes(song.blocks);
    std::vector<std::string> kept;
    for (const auto& code : song.verse_order)
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) kept.push_back(code);
    return kept;
}

// Turns a loaded song back into the form the write functions take. The id is not carried over and
// the uuid and source fields keep their defaults, so a caller that means the existing song passes
// its id to upsert_song separately.
NewSong song_to_new_song(Song song) {
    NewSong out;
    if (song.author) {
        std::string_view rest = *song.author;
        for (;;) {
            auto comma = rest.find(',');
            if (auto name = text::trim(rest.substr(0, comma)); !name.empty()) out.authors.emplace_back(name);
            // This must come before the prefix is removed: npos + 1 wraps to 0, so the last name
            // would be read again without end.
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    out.title = std::move(song.title);
    out.alt_title = std::move(song.alt_title);
    out.copyright = std::move(song.copyright);
    out.ccli = std::move(song.ccli);
    out.key = std::move(song.key);
    out.bpm = song.bpm;
    out.notes = std::move(song.notes);
    out.verse_order = std::move(song.verse_order);
    out.blocks = std::move(song.blocks);
    out.tags = std::move(song.tags);
    return out;
}

namespace song_repo {

db::SqliteError no_rows_error() { return {SQLITE_NOTFOUND, "Query returned no rows"}; }

// Each early return before the commit leaves the transaction uncommitted, so header, blocks, tags,
// hash and index row change together or not at all.
DbResult<std::int64_t> upsert_song(db::Connection& conn, std::optional<std::int64_t> id, const NewSong& song) {
    auto transaction = ORLENTA_TRY(db::Transaction::begin(conn));
    auto song_id = ORLENTA_TRY(upsert_in_transaction(conn, id, song));
    ORLENTA_TRY(transaction.commit());
    return song_id;
}

// The flag in the result is true when the song had been imported before; nothing is written then.
// Songs without a source id skip that lookup and are inserted each time.
DbResult<InsertedSong> insert_song(db::Connection& conn, const NewSong& song) {
    if (song.source_id)
        if (auto existing = ORLENTA_TRY(find_imported(conn, song))) return InsertedSong{*existing, true};
    {
        auto stmt = ORLENTA_TRY(conn.cached(kInsertSong));
        stmt->bind(1, song.uuid ? *song.uuid : new_uuid_v4());
        bind_song_columns(*stmt, song);
        stmt->bind(11, song_source_stored_text(song.source)).bind(12, song.source_id);
        ORLENTA_TRY(stmt->run());
    }
    // Read at once, because the block, tag and index inserts that follow change the connection's
    // last rowid.
    auto id = conn.last_insert_rowid();
    ORLENTA_TRY(write_blocks_and_tags(conn, id, song));
    return InsertedSong{id, false};
}

// Expects the song to have no blocks yet: a new song has none, and an update deletes them first.
// The old tags are removed here.
DbResult<void> write_blocks_and_tags(db::Connection& conn, std::int64_t song_id, const NewSong& song) {
    {
        auto stmt = ORLENTA_TRY(conn.cached(kWriteBlock));
        // Declared outside the loop so that it can carry the kinds and numbers in use from one
        // block to the next; it starts empty for each song.
        std::vector<std::pair<BlockKind, std::uint16_t>> taken;
        for (std::size_t i = 0; i < song.blocks.size(); ++i) {
            const auto& block = song.blocks[i];
            // A number of 0 stands for none given and is asked for as 1. The list index goes in as
            // the position, which is the order load_blocks returns.
            auto number = lyrics::assign_block_number(taken, block.kind, block.number == 0 ? 1 : block.number);
            // SQLite refuses new bindings on a statement that has been stepped and not reset, and
            // this one is used again for each block.
            stmt->reset();
            stmt->bind(1, song_id)
                .bind(2, block_kind_text(block.kind))
                .bind(3, static_cast<std::int64_t>(number))
                .bind(4, static_cast<std::int64_t>(i))
                .bind(5, join(block.lines, "\n"));
            ORLENTA_TRY(stmt->run());
        }
    }
    ORLENTA_TRY(run_for_id(conn, kDeleteTags, song_id));
    {
        auto stmt = ORLENTA_TRY(conn.cached(kWriteTag));
        for (const auto& tag : song.tags) {
            auto trimmed = text::trim(tag);
            if (trimmed.empty()) continue;
            stmt->reset();
            stmt->bind(1, song_id).bind(2, trimmed);
            ORLENTA_TRY(stmt->run());
        }
    }
    return reindex_song(conn, song_id);
}

// Works from the stored rows and not from a NewSong, so it can also repair a song whose hash or
// index row is out of date.
DbResult<void> reindex_song(db::Connection& conn, std::int64_t song_id) {
    auto hash = lyrics::content_hash(ORLENTA_TRY(load_blocks(conn, song_id)));
    {
        auto stmt = ORLENTA_TRY(conn.cached(kWriteHash));
        stmt->bind(1, song_id);
        // NULL and not an empty string, so songs without lyrics never count as having the same
        // lyrics.
        if (hash.empty()) stmt->bind_null(2);
        else stmt->bind(2, hash);
        ORLENTA_TRY(stmt->run());
    }
    // The old index row goes first, so the song ends up with a single row under its id.
    ORLENTA_TRY(run_for_id(conn, kDeleteFts, song_id));
    return run_for_id(conn, kInsertFts, song_id);
}

// Opens no transaction: a failure stops at that song, and the songs before it are already
// reindexed.
DbResult<void> reindex_all(db::Connection& conn) {
    std::vector<std::int64_t> ids;
    {
        // The ids are collected before any work starts, so no scan of songs is open while
        // reindex_song updates that table.
        auto stmt = ORLENTA_TRY(conn.prepare(kAllSongIds));
        while (ORLENTA_TRY(stmt.step())) ids.push_back(stmt.int64(0));
    }
    for (auto id : ids) ORLENTA_TRY(reindex_song(conn, id));
    return {};
}

DbResult<std::vector<LyricBlock>> load_blocks(db::Connection& conn, std::int64_t song_id) {
    auto stmt = ORLENTA_TRY(conn.cached(kLoadBlocks));
    stmt->bind(1, song_id);
    std::vector<LyricBlock> blocks;
    while (ORLENTA_TRY(stmt->step())) {
        auto number = ORLENTA_TRY(db::read_u16(*stmt, 1));
        // A NULL number becomes 0, which a later save turns into a request for 1. The text is
        // split into the lines that write_blocks_and_tags joined with newlines.
        blocks.push_back({block_kind_from_stored(stmt->text(0)), number.value_or(0), split_block_text(stmt->text(2))});
    }
    return blocks;
}

DbResult<Song> get_song(db::Connection& conn, std::int64_t song_id) {
    Song song;
    {
        auto stmt = ORLENTA_TRY(conn.cached(kSongRow));
        stmt->bind(1, song_id);
        // A missing song is an error here, the same one an update of an unknown id gives, and not
        // an empty Song.
        if (!ORLENTA_TRY(stmt->step())) return std::unexpected(no_rows_error());
        song.id = stmt->int64(0);
        song.title = stmt->text(1);
        song.alt_title = stmt->opt_text(2);
        song.author = stmt->opt_text(3);
        song.copyright = stmt->opt_text(4);
        song.ccli = stmt->opt_text(5);
        song.key = stmt->opt_text(6);
        song.bpm = ORLENTA_TRY(db::read_u16(*stmt, 7));
        song.notes = stmt->opt_text(8);
        auto verse_order = stmt->text(9);
        for (auto code : text::split_whitespace(verse_order)) song.verse_order.emplace_back(code);
    }
    song.blocks = ORLENTA_TRY(load_blocks(conn, song_id));
    song.tags = ORLENTA_TRY(load_tags(conn, song_id));
    return song;
}

// The changed-row count is not looked at, so an id without a row is no error.
DbResult<void> delete_song(db::Connection& conn, std::int64_t song_id) { return run_for_id(conn, kDeleteSong, song_id); }

// Gives at most five candidates. If song 4 has the same lyrics and song 9 only the same title, 4
// comes first as SameLyrics and 9 follows as SameTitle; a song matching on both counts as
// SameLyrics. Pass the song's own id as exclude_id when checking one already saved, or it will
// find itself.
DbResult<std::vector<DuplicateCandidate>> find_duplicates(db::Connection& conn, std::string_view title,
                                                          const std::vector<LyricBlock>& blocks,
                                                          std::optional<std::int64_t> exclude_id) {
    auto hash = lyrics::content_hash(blocks);
    auto stmt = ORLENTA_TRY(conn.cached(kFindDuplicates));
    stmt->bind(1, hash).bind(2, text::trim(title)).bind(3, exclude_id);
    std::vector<DuplicateCandidate> candidates;
    while (ORLENTA_TRY(stmt->step())) {
        auto reason = stmt->int64(2) != 0 ? DuplicateReason::SameLyrics : DuplicateReason::SameTitle;
        candidates.push_back({stmt->int64(0), stmt->text(1), reason});
    }
    return candidates;
}

}  // namespace song_repo
}  // namespace orlenta
