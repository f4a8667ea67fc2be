// Song library import (which format a chosen file or folder holds, and the import itself) and
// the OpenLyrics export.
#include "base/file_paths.hpp"
#include "commands/songs/song_commands.hpp"
#include "core/progress.hpp"
#include "services/import_engine/import_run.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/song_export/openlyrics_export.hpp"

namespace orlenta::commands::songs {

// Opens the library just far enough to get a reader and asks it which source it stands for. No
// songs are imported here, and the reader is released when the handler returns.
CallResult detect_import(Call& call) {
    ORLENTA_ARG(path, call.path("path"));
    auto reader = import_engine::open_library(path);
    // The reader's error is plain text, so it is made into an import error here; import_library
    // gets a ready AppError and passes it on.
    if (!reader) return std::unexpected(CallError(AppError::import(reader.error())));
    Json result = Json::object();
    result["source"] = song_source_json_text((*reader)->source());
    return result;
}

CallResult import_library(Call& call) {
    ORLENTA_ARG(path, call.path("path"));
    ORLENTA_ARG(channel, call.channel("onProgress"));
    import_engine::ImportRunHooks hooks;
    // The callback holds its own copy of the channel handle, so it does not depend on this
    // handler's variable.
    hooks.on_progress = [channel](std::uint64_t done, std::uint64_t total) { report_progress(*channel, done, total); };
    auto report = import_engine::run_song_import(call.state(), path, hooks);
    if (!report) return std::unexpected(CallError(std::move(report).error()));
    return Json(*report);
}

CallResult export_songs_openlyrics(Call& call) {
    ORLENTA_ARG(ids, call.opt_ids("ids"));
    ORLENTA_ARG(dir, call.path("dir"));
    ORLENTA_ARG(channel, call.channel("onProgress"));
    // The check comes before the export starts, so a refused folder gets no files.
    if (auto allowed = files::check_write_target(dir, call.app().data_dir(), call.app().log_dir()); !allowed)
        return std::unexpected(CallError(AppError::message(allowed.error())));
    auto on_progress = [channel](std::uint64_t done, std::uint64_t total) { report_progress(*channel, done, total); };
    // The ids are moved because nothing reads them afterwards. They are optional, and the exporter
    // receives an absent list as such.
    return to_result(song_export::export_openlyrics_files(call.state(), std::move(ids), dir.string(),
                                                          {call.app().data_dir(), call.app().log_dir()}, on_progress));
}

}  // namespace orlenta::commands::songs
