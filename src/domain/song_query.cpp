/*
 * Converts the sort choice to and from its JSON text and writes the list, search and tag-count
 * rows as JSON objects. The rows have writers only, and their absent optionals become null
 * members, so the set of members stays the same for every row.
 */
#include "domain/song_query.hpp"

#include <algorithm>
#include <iterator>

#include "domain/song_json.hpp"

namespace orlenta {
namespace {

// Indexed by SongSort in both directions, so the order must match the enum: "recent" is at 2, as
// is SongSort::Recent.
constexpr std::string_view kSortTexts[] = {"relevance", "title", "recent", "author"};

}  // namespace

using song_json::opt_json;

void to_json(Json& json, SongSort sort) { json = std::string(kSortTexts[static_cast<int>(sort)]); }

void from_json(const Json& json, SongSort& sort) {
    if (!json.is_string()) song_json::invalid_type(json, "a song sort");
    const auto& text = json.get_ref<const std::string&>();
    auto it = std::find(std::begin(kSortTexts), std::end(kSortTexts), text);
    // Throws, so the cast below sees only a position inside the table.
    if (it == std::end(kSortTexts)) song_json::unknown_variant(text, kSortTexts);
    sort = static_cast<SongSort>(it - std::begin(kSortTexts));
}

void to_json(Json& json, const SongListRow& row) {
    json = Json::object();
    json["id"] = row.id;
    json["title"] = row.title;
    json["author"] = opt_json(row.author);
    json["ccli"] = opt_json(row.ccli);
    json["key"] = opt_json(row.key);
    json["bpm"] = opt_json(row.bpm);
    json["tags"] = row.tags;
    json["updatedAt"] = row.updated_at;
    json["snippet"] = opt_json(row.snippet);
}

void to_json(Json& json, const SongSearchHit& hit) {
    json = Json::object();
    json["id"] = hit.id;
    json["title"] = hit.title;
    json["author"] = opt_json(hit.author);
    json["snippet"] = hit.snippet;
    json["rank"] = hit.rank;  // a value that isn't finite is written as null
}

void to_json(Json& json, const SongTagCount& count) {
    json = Json::object();
    json["tag"] = count.tag;
    json["songs"] = count.songs;
}

}  // namespace orlenta
