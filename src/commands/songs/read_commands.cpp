// The reading song commands: the read-only connection when it is open, else the main one.
#include "commands/songs/song_commands.hpp"
#include "core/app_state.hpp"
#include "db/song_queries.hpp"
#include "db/song_repo.hpp"
#include "domain/lyrics.hpp"
#include "domain/song_json.hpp"

namespace orlenta {

// A "sort" key that is present, even as null, goes through the SongSort conversion; only a missing
// key keeps the default that SongQuery starts with.
SongQuery RecordReader<SongQuery>::read(const Json& json) {
    const auto& object = song_json::object(json, "struct SongQuery");
    SongQuery query;
    query.text = song_json::opt_text(object, "text");
    query.tag = song_json::opt_text(object, "tag");
    if (auto it = object.find("sort"); it != object.end()) query.sort = it->get<SongSort>();
    // Limit and offset stay optional, so a missing one reaches the repository as "not given" and
    // not as zero.
    query.limit = song_json::opt_unsigned(object, "limit", UINT32_MAX, "u32");
    query.offset = song_json::opt_unsigned(object, "offset", UINT32_MAX, "u32");
    return query;
}

namespace commands::songs {
namespace {

// Used by search_songs when the call names no limit; list_songs hands its query's optional limit
// on unchanged.
constexpr std::uint32_t kDefaultSearchLimit = 50;

// Starts from an explicit empty array, so a query without rows answers [] and a caller can loop
// over the reply without a null check.
template <class T>
CallResult to_records(AppResult<std::vector<T>> result) {
    if (!result) return std::unexpected(CallError(std::move(result).error()));
    Json out = Json::array();
    for (const auto& item : *result) out.push_back(item);
    return out;
}

}  // namespace

CallResult search_songs(Call& call) {
    auto& state = call.state();
    ORLENTA_ARG(query, call.text("query"));
    ORLENTA_ARG(limit, call.opt_limit("limit"));
    return to_records(with_read_connection(state, [&](db::Connection& conn) {
        // A call with limit 10 searches for 10 songs, one without it for 50.
        return from_db(song_repo::search_songs(conn, query, limit.value_or(kDefaultSearchLimit)));
    }));
}

CallResult get_song(Call& call) {
    auto& state = call.state();
    ORLENTA_ARG(id, call.id("id"));
    return to_result(with_read_connection(state, [&](db::Connection& conn) { return from_db(song_repo::get_song(conn, id)); }));
}

CallResult list_songs(Call& call) {
    auto& state = call.state();
    ORLENTA_ARG(query, call.record<SongQuery>("query"));
    return to_records(with_read_connection(state, [&](db::Connection& conn) { return from_db(song_repo::list_songs(conn, query)); }));
}

CallResult count_songs(Call& call) {
    auto& state = call.state();
    return to_result(with_read_connection(state, [&](db::Connection& conn) { return from_db(song_repo::count_songs(conn)); }));
}

CallResult list_song_tags(Call& call) {
    auto& state = call.state();
    return to_records(with_read_connection(state, [&](db::Connection& conn) { return from_db(song_repo::list_tag_counts(conn)); }));
}

// The song as get_song answers it, plus a "lyrics" text built from its blocks, the form that
// save_song takes back and parses again.
CallResult get_song_editable(Call& call) {
    auto& state = call.state();
    ORLENTA_ARG(id, call.id("id"));
    auto song = with_read_connection(state, [&](db::Connection& conn) { return from_db(song_repo::get_song(conn, id)); });
    // Must come before the dereference below: a failed read holds no song.
    if (!song) return std::unexpected(CallError(std::move(song).error()));
    Json out = *song;
    out["lyrics"] = lyrics::blocks_to_text(song->blocks);
    return out;
}

// Needs no connection. It uses the same conversion as validate_song_input, so the blocks shown are
// those a save would build, but text without any section is not refused here.
CallResult parse_lyrics(Call& call) {
    ORLENTA_ARG(text, call.text("text"));
    return serialize_lyric_blocks(lyrics::text_to_blocks(text));
}

CallResult find_song_duplicates(Call& call) {
    auto& state = call.state();
    ORLENTA_ARG(title, call.text("title"));
    ORLENTA_ARG(text, call.text("lyrics"));
    ORLENTA_ARG(exclude_id, call.opt_id("excludeId"));
    // The repository compares parsed blocks, not raw text, so the lyrics are converted first,
    // before the connection is taken.
    auto blocks = lyrics::text_to_blocks(text);
    return to_records(with_read_connection(state, [&](db::Connection& conn) {
        return from_db(song_repo::find_duplicates(conn, title, blocks, exclude_id));
    }));
}

}  // namespace commands::songs
}  // namespace orlenta
