/*
 * Plain records for asking for songs and for carrying the results, with the JSON conversions
 * declared beside them. Optional members tell an absent value from an empty one, and the row
 * writers turn absence into null.
 */
#pragma once
// The song list's query and the rows the list, the search and the tag counts give back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace orlenta {

// The values index the text table in the source file; reordering or inserting here needs the same
// change there.
enum class SongSort { Relevance, Title, Recent, Author };

struct SongQuery {
    std::optional<std::string> text;
    std::optional<std::string> tag;
    // A query that sets no sort is ordered by title, not by relevance.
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
    // Plain text here, while the list row may have no snippet.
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

}  // namespace orlenta
