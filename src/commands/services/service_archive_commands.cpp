/*
 * Answers the export of a service to an archive file and the import of one. Both read their
 * arguments, hand the work to service_archive with the media folder and a progress channel, and
 * reply with its report as JSON.
 */
#include "base/file_paths.hpp"
#include "commands/services/service_commands.hpp"
#include "core/app_state.hpp"
#include "services/service_archive.hpp"

namespace orlenta::commands::services {
namespace {

CallResult failed(const service_archive::ArchiveError& error) {
    return std::unexpected(CallError(AppError::message(error.text())));
}

}  // namespace

CallResult export_service(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    ORLENTA_ARG(path, call.path("path"));
    ORLENTA_ARG(channel, call.channel("onProgress"));
    // The path is settled before the check, so the path that is checked is the very one the export
    // writes to.
    auto target = service_archive::settle_export_path(path);
    if (auto allowed = files::check_write_target(target, call.app().data_dir(), call.app().log_dir()); !allowed)
        return std::unexpected(CallError(AppError::message(allowed.error())));
    auto data_dir = call.app().data_dir();
    // The channel is lent as a bare pointer and stays owned by this handler until the export
    // returns.
    auto report = service_archive::export_service_archive(call.state(), id, target, data_dir / "media",
                                                          {data_dir, call.app().log_dir()}, channel.get());
    if (!report) return failed(report.error());
    return service_archive::export_report_json(*report);
}

CallResult import_service(Call& call) {
    ORLENTA_ARG(path, call.path("path"));
    ORLENTA_ARG(channel, call.channel("onProgress"));
    auto report = service_archive::import_service_archive(call.state(), path, call.app().data_dir() / "media", channel.get());
    if (!report) return failed(report.error());
    return service_archive::import_report_json(*report);
}

}  // namespace orlenta::commands::services
