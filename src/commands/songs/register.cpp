/*
 * Fills the command table with the song handlers, tying each name a call may carry to its
 * function. The bulk jobs import_library and export_songs_openlyrics are entered as Runs::Task;
 * the rest, detect_import included, as Runs::Main. A renamed entry no longer answers callers using
 * the old name.
 */
#include "commands/songs/song_commands.hpp"

namespace orlenta::commands::songs {

void register_commands(CommandTable& table) {
    table.add("search_songs", Runs::Main, search_songs);
    table.add("get_song", Runs::Main, get_song);
    table.add("list_songs", Runs::Main, list_songs);
    table.add("count_songs", Runs::Main, count_songs);
    table.add("list_song_tags", Runs::Main, list_song_tags);
    table.add("get_song_editable", Runs::Main, get_song_editable);
    table.add("parse_lyrics", Runs::Main, parse_lyrics);
    table.add("save_song", Runs::Main, save_song);
    table.add("duplicate_song", Runs::Main, duplicate_song);
    table.add("delete_song", Runs::Main, delete_song);
    table.add("find_song_duplicates", Runs::Main, find_song_duplicates);
    table.add("detect_import", Runs::Main, detect_import);
    table.add("import_library", Runs::Task, import_library);
    table.add("export_songs_openlyrics", Runs::Task, export_songs_openlyrics);
}

}  // namespace orlenta::commands::songs
