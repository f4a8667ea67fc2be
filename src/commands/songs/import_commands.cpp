// Song library import: which format a chosen file or folder holds, and the import itself.
#include "commands/songs/song_commands.hpp"
#include "core/progress.hpp"
#include "services/import_engine/import_run.hpp"
#include "services/import_engine/library_formats.hpp"

namespace orlenta::commands::songs {

CallResult detect_import(Call& call) {
    ORLENTA_ARG(path, call.path("path"));
    auto reader = import_engine::open_library(path);
    if (!reader) return std::unexpected(CallError(AppError::import(reader.error())));
    Json result = Json::object();
    result["source"] = song_source_json_text((*reader)->source());
    return result;
}

CallResult import_library(Call& call) {
    ORLENTA_ARG(path, call.path("path"));
    ORLENTA_ARG(channel, call.channel("onProgress"));
    import_engine::ImportRunHooks hooks;
    hooks.on_progress = [channel](std::uint64_t done, std::uint64_t total) { report_progress(*channel, done, total); };
    auto report = import_engine::run_song_import(call.state(), path, hooks);
    if (!report) return std::unexpected(CallError(std::move(report).error()));
    return Json(*report);
}

}  // namespace orlenta::commands::songs
