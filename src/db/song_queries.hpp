#pragma once
// The read side of the song library: the song list with its sorts and filters, the ranked
// full-text search, the library total and the tag counts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "core/dispatcher.hpp"
#include "db/sqlite.hpp"

namespace orlenta {

enum class SongSort { Relevance, Title, Recent, Author };

struct SongQuery {
    std::optional<std::string> text;
    std::optional<std::string> tag;
    SongSort sort = SongSort::Title;
    std::optional<std::uint32_t> limit;
    std::optional<std::uint32_t> offset;
};

struct SongListRow {
    std::int64_t id = 0;
    std::string title;
    std::optional<std::string> author;
    std::optional<std::string> ccli;
    std::optional<std::string> key;
    std::optional<std::uint16_t> bpm;
    std::vector<std::string> tags;
    std::int64_t updated_at = 0;
    std::optional<std::string> snippet;
};

struct SongSearchHit {
    std::int64_t id = 0;
    std::string title;
    std::optional<std::string> author;
    std::string snippet;
    double rank = 0;
};

struct SongTagCount {
    std::string tag;
    std::int64_t songs = 0;
};

void to_json(Json& json, SongSort sort);
void from_json(const Json& json, SongSort& sort);
void to_json(Json& json, const SongListRow& row);
void to_json(Json& json, const SongSearchHit& hit);
void to_json(Json& json, const SongTagCount& count);

template <>
struct RecordReader<SongQuery> {
    static SongQuery read(const Json& json);
};

// A tag text joined with U+001F back into its list; NULL gives an empty list.
std::vector<std::string> split_unit_separated(const std::optional<std::string>& text);

namespace song_repo {

inline constexpr std::uint32_t kDefaultListLimit = 200;
inline constexpr std::uint32_t kMaxListLimit = 500;
inline constexpr std::uint32_t kMaxSearchLimit = 200;

db::DbResult<std::vector<SongListRow>> list_songs(db::Connection& conn, const SongQuery& query);
db::DbResult<std::vector<SongSearchHit>> search_songs(db::Connection& conn, std::string_view text, std::uint32_t limit);
db::DbResult<std::int64_t> count_songs(db::Connection& conn);
db::DbResult<std::vector<SongTagCount>> list_tag_counts(db::Connection& conn);

}  // namespace song_repo
}  // namespace orlenta
