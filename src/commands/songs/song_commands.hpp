#pragma once
// The song commands: reading, searching, editing, copying and deleting songs, and parsing lyrics.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.hpp"
#include "db/sqlite.hpp"
#include "domain/song_query.hpp"
#include "domain/song_records.hpp"

namespace orlenta::commands::songs {

// The `input` of save_song.
struct SongInput {
    std::string title;
    std::optional<std::string> alt_title;
    std::vector<std::string> authors;
    std::optional<std::string> copyright;
    std::optional<std::string> ccli;
    std::optional<std::string> key;
    std::optional<std::uint16_t> bpm;
    std::vector<std::string> tags;
    std::optional<std::string> notes;
    std::string lyrics;
    std::vector<std::string> verse_order;
};

// Checks the input in order (title, lyrics, bpm) and builds the song to store.
AppResult<NewSong> validate_song_input(SongInput input);

// A database result as a command result.
template <class T>
AppResult<T> from_db(db::DbResult<T> result) {
    if (!result) return std::unexpected(db::to_app_error(result.error()));
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(*result);
}

CallResult search_songs(Call& call);
CallResult get_song(Call& call);
CallResult list_songs(Call& call);
CallResult count_songs(Call& call);
CallResult list_song_tags(Call& call);
CallResult get_song_editable(Call& call);
CallResult parse_lyrics(Call& call);
CallResult save_song(Call& call);
CallResult duplicate_song(Call& call);
CallResult delete_song(Call& call);
CallResult find_song_duplicates(Call& call);
CallResult detect_import(Call& call);
CallResult import_library(Call& call);
CallResult export_songs_openlyrics(Call& call);

void register_commands(CommandTable& table);

}  // namespace orlenta::commands::songs

// The argument readers of the song commands.
namespace orlenta {
template <>
struct RecordReader<commands::songs::SongInput> {
    static commands::songs::SongInput read(const Json& json);
};
template <>
struct RecordReader<SongQuery> {
    static SongQuery read(const Json& json);
};
}  // namespace orlenta
