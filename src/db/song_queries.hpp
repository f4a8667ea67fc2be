#pragma once
// The read side of the song library: the song list with its sorts and filters, the ranked
// full-text search, the library total and the tag counts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/song_query.hpp"

namespace orlenta {

// A tag text joined with U+001F back into its list; NULL gives an empty list.
std::vector<std::string> split_unit_separated(const std::optional<std::string>& text);

namespace song_repo {

inline constexpr std::uint32_t kDefaultListLimit = 200;
inline constexpr std::uint32_t kMaxListLimit = 500;
inline constexpr std::uint32_t kMaxSearchLimit = 200;

db::DbResult<std::vector<SongListRow>> list_songs(db::Connection& conn, const SongQuery& query);
db::DbResult<std::vector<SongSearchHit>> search_songs(db::Connection& conn, std::string_view text, std::uint32_t limit);
db::DbResult<std::int64_t> count_songs(db::Connection& conn);
// Every song id, titles ascending with ASCII letter case ignored.
db::DbResult<std::vector<std::int64_t>> list_song_ids_by_title(db::Connection& conn);
db::DbResult<std::vector<SongTagCount>> list_tag_counts(db::Connection& conn);

}  // namespace song_repo
}  // namespace orlenta
