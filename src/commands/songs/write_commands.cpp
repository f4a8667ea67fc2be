// The writing song commands: validated before any lock, then one call on the main connection.
#include "base/unicode_text.hpp"
#include "commands/songs/song_commands.hpp"
#include "core/app_state.hpp"
#include "db/song_repo.hpp"
#include "domain/lyrics.hpp"
#include "domain/song_limits.hpp"
#include "domain/song_json.hpp"

namespace orlenta {

commands::songs::SongInput RecordReader<commands::songs::SongInput>::read(const Json& json) {
    const auto& object = song_json::object(json, "struct SongInput");
    commands::songs::SongInput input;
    input.title = song_json::text(object, "title");
    input.alt_title = song_json::opt_text(object, "altTitle");
    input.authors = song_json::texts(object, "authors");
    input.copyright = song_json::opt_text(object, "copyright");
    input.ccli = song_json::opt_text(object, "ccli");
    input.key = song_json::opt_text(object, "key");
    // The bound of 65535 makes the narrowing cast lossless. The test is for presence, not for a
    // nonzero value: 0 is stored here and then refused by the range check in validate_song_input.
    if (auto bpm = song_json::opt_unsigned(object, "bpm", 65535, "u16")) input.bpm = static_cast<std::uint16_t>(*bpm);
    input.tags = song_json::texts(object, "tags");
    input.notes = song_json::opt_text(object, "notes");
    input.lyrics = song_json::text(object, "lyrics");
    input.verse_order = song_json::texts(object, "verseOrder");
    return input;
}

namespace commands::songs {

// Takes the input by value so that its fields can be moved into the song. The checks on the input
// run before the moves, since a moved-from field no longer holds its text, and the first one to
// fail decides the message.
AppResult<NewSong> validate_song_input(SongInput input) {
    // Trimming serves the test only: a title of blanks is refused, while " Gloria " goes into the
    // song with its spaces.
    if (text::trim(input.title).empty()) return std::unexpected(AppError::message("El título es obligatorio"));
    auto blocks = lyrics::text_to_blocks(input.lyrics);
    if (blocks.empty()) return std::unexpected(AppError::message("Escribe al menos una sección de letra"));
    // Both ends are allowed: 20 and 400 pass, 19 and 401 do not. A song without a tempo skips the
    // check.
    if (input.bpm && (*input.bpm < 20 || *input.bpm > 400))
        return std::unexpected(AppError::message("Los BPM deben estar entre 20 y 400"));
    NewSong song;
    song.title = std::move(input.title);
    song.alt_title = std::move(input.alt_title);
    song.authors = std::move(input.authors);
    song.copyright = std::move(input.copyright);
    song.ccli = std::move(input.ccli);
    song.key = std::move(input.key);
    song.bpm = input.bpm;
    song.notes = std::move(input.notes);
    song.verse_order = std::move(input.verse_order);
    song.blocks = std::move(blocks);
    song.tags = std::move(input.tags);
    // Measured on the finished song, so the parsed blocks count and not the raw lyrics. An empty
    // result means that the size is accepted.
    if (auto error = song_limits::song_size_error(song)) return std::unexpected(AppError::message(std::move(*error)));
    return song;
}

// Without an id the song is stored as a new one, as duplicate_song does by passing nullopt.
CallResult save_song(Call& call) {
    auto& state = call.state();
    ORLENTA_ARG(id, call.opt_id("id"));
    ORLENTA_ARG(input, call.record<SongInput>("input"));
    auto song = validate_song_input(std::move(input));
    if (!song) return std::unexpected(CallError(std::move(song).error()));
    return to_result(with_main_connection(state, [&](db::Connection& conn) { return from_db(song_repo::upsert_song(conn, id, *song)); }));
}

CallResult duplicate_song(Call& call) {
    auto& state = call.state();
    ORLENTA_ARG(id, call.id("id"));
    // The return type is spelled out because ORLENTA_TRY leaves the lambda early with an error,
    // which could not be deduced together with the final return. If the read fails, nothing is
    // written.
    return to_result(with_main_connection(state, [&](db::Connection& conn) -> AppResult<std::int64_t> {
        auto song = ORLENTA_TRY(from_db(song_repo::get_song(conn, id)));
        // The suffix is added on every copy: "Gloria" becomes "Gloria (copia)", and a copy of that
        // one "Gloria (copia) (copia)".
        song.title += " (copia)";
        return from_db(song_repo::upsert_song(conn, std::nullopt, song_to_new_song(std::move(song))));
    }));
}

CallResult delete_song(Call& call) {
    auto& state = call.state();
    ORLENTA_ARG(id, call.id("id"));
    return to_result(with_main_connection(state, [&](db::Connection& conn) { return from_db(song_repo::delete_song(conn, id)); }));
}

}  // namespace commands::songs
}  // namespace orlenta
