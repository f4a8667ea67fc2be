/*
 * Adapts the system functions to the command table. Each handler reads its arguments by name,
 * returning early if one is refused, then calls the plain function and wraps its result as a
 * reply. Writing a backup and staging a restore are entered as Runs::Task, the others as
 * Runs::Main.
 */
#include "commands/system/system_commands.hpp"

namespace orlenta::commands::system {

void register_commands(CommandTable& table) {
    table.add("get_pref", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(key, c.text("key"));
        auto value = get_pref(c.state(), key);
        if (!value) return std::unexpected(CallError(std::move(value).error()));
        // Two layers: the outer result has been checked above, the inner optional tells whether a
        // preference is set. A stored text is answered as a JSON string, not as the document
        // inside it, so the caller parses it; an unset one answers null.
        return *value ? Json(**value) : Json(nullptr);
    });
    table.add("set_pref", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(key, c.text("key"));
        // Optional, because a call without a value asks set_pref to delete the key.
        ORLENTA_ARG(value, c.opt_text("value"));
        return to_result(set_pref(c.state(), key, value));
    });
    table.add("quit_app", Runs::Main, [](Call& c) -> CallResult { return to_result(quit_app(c.app())); });
    table.add("open_external", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(url, c.text("url"));
        return to_result(open_external(c.app(), url));
    });
    table.add("open_data_dir", Runs::Main, [](Call& c) -> CallResult { return to_result(open_data_dir(c.app())); });
    table.add("log_client", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(level, c.text("level"));
        ORLENTA_ARG(message, c.text("message"));
        log_client(level, message);
        // log_client returns nothing, so the reply is an explicit null.
        return Json(nullptr);
    });
    table.add("export_logs", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(path, c.path("path"));
        return to_result(export_logs(c.app(), path));
    });
    table.add("create_backup", Runs::Task, [](Call& c) -> CallResult {
        ORLENTA_ARG(path, c.path("path"));
        return to_result(create_backup(c.app(), path));
    });
    table.add("inspect_backup", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(path, c.path("path"));
        return to_result(inspect_backup(path));
    });
    table.add("stage_restore", Runs::Task, [](Call& c) -> CallResult {
        ORLENTA_ARG(path, c.path("path"));
        return to_result(stage_restore(c.app(), path));
    });
    table.add("cancel_restore", Runs::Main, [](Call& c) -> CallResult {
        // Like log_client, this has no result to report, and the command always answers null once
        // it returns.
        cancel_restore(c.app());
        return Json(nullptr);
    });
    table.add("start_fresh", Runs::Main, [](Call& c) -> CallResult { return to_result(start_fresh(c.app())); });
}

}  // namespace orlenta::commands::system
