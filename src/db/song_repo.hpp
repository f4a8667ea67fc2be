#pragma once
// The song repository: the only code that writes songs, their blocks, tags, lyrics hash and
// full-text row. It takes no lock; the caller holds the connection for the whole call.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/song_records.hpp"

namespace orlenta {

enum class DuplicateReason { SameLyrics, SameTitle };

struct DuplicateCandidate {
    std::int64_t id = 0;
    std::string title;
    DuplicateReason reason = DuplicateReason::SameTitle;
};

void to_json(Json& json, const DuplicateCandidate& candidate);

// The author line: names trimmed, blanks dropped, joined with ", "; none when nothing is left.
std::optional<std::string> join_authors(const std::vector<std::string>& authors);
// The verse-order codes that name one of the song's blocks, in order, repetitions kept.
std::vector<std::string> filter_verse_order(const NewSong& song);
// A loaded song as a creation record (for copies and export): native, no uuid, no source id.
NewSong song_to_new_song(Song song);

namespace song_repo {

using db::DbResult;

// Creates (no id) or updates a song in one transaction of its own.
DbResult<std::int64_t> upsert_song(db::Connection& conn, std::optional<std::int64_t> id, const NewSong& song);
// Inside the caller's transaction; finds a song already imported: the same source and source id,
// or the same source, the same row (the source id before "@") and the same lyrics.
DbResult<InsertedSong> insert_song(db::Connection& conn, const NewSong& song);
// Rewrites the blocks and tags, then re-indexes. Blocks that repeat a kind and number are
// renumbered rather than replacing each other.
DbResult<void> write_blocks_and_tags(db::Connection& conn, std::int64_t song_id, const NewSong& song);
// Recomputes the lyrics hash and rewrites the full-text row from the stored rows.
DbResult<void> reindex_song(db::Connection& conn, std::int64_t song_id);
// reindex_song for every song, for data migrations. Runs in the caller's transaction.
DbResult<void> reindex_all(db::Connection& conn);

DbResult<std::vector<LyricBlock>> load_blocks(db::Connection& conn, std::int64_t song_id);
// Fails with "Query returned no rows" for an id that names no song.
DbResult<Song> get_song(db::Connection& conn, std::int64_t song_id);

// Removes the song; blocks and tags go by cascade, the full-text row by trigger. A missing id
// is no error.
DbResult<void> delete_song(db::Connection& conn, std::int64_t song_id);

// Up to five songs whose lyrics hash or (ASCII case-folded) title match, same lyrics first.
DbResult<std::vector<DuplicateCandidate>> find_duplicates(db::Connection& conn, std::string_view title,
                                                          const std::vector<LyricBlock>& blocks,
                                                          std::optional<std::int64_t> exclude_id);

db::SqliteError no_rows_error();

}  // namespace song_repo
}  // namespace orlenta
