/*
 * Answers the commands for alert templates and alert history. Lists go from the repository through
 * from_db and list_reply, on a read connection. Writes use the main connection, and the two that
 * take alert content check it first inside the same callback. A refused check and a failed query
 * thus leave the callback as the same kind of error.
 */
#include "commands/overlays/overlay_commands.hpp"
#include "commands/overlays/overlay_support.hpp"
#include "db/overlay_repo.hpp"

namespace orlenta::commands::overlays {

namespace alerts = db::alert_repo;
using orlenta::overlays::AlertRecord;
using orlenta::overlays::AlertTemplate;

CallResult list_alert_templates(Call& call) {
    return list_reply(with_read_connection(call.state(), [](db::Connection& c) { return from_db(alerts::list_templates(c)); }));
}

CallResult add_alert_template(Call& call) {
    ORLENTA_ARG(text, call.text("text"));
    // The return type is spelled out because the refusal and the database result are different
    // types, which a lambda could not deduce as one.
    auto added = with_main_connection(call.state(), [&](db::Connection& c) -> AppResult<AlertTemplate> {
        auto checked = orlenta::overlays::check_alert_message(text);
        if (!checked) return std::unexpected(refusal(checked.error()));
        // Stores the checked message, not the raw argument, so whatever the check returns is what
        // lands in the table.
        return from_db(alerts::add_template(c, *checked));
    });
    if (!added) return std::unexpected(CallError(std::move(added).error()));
    return orlenta::overlays::to_json(*added);
}

CallResult delete_alert_template(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    return to_result(with_main_connection(call.state(), [id](db::Connection& c) { return from_db(alerts::delete_template(c, id)); }));
}

CallResult record_alert(Call& call) {
    ORLENTA_ARG(alert, call.record<AlertRecord>("alert"));
    return to_result(with_main_connection(call.state(), [&](db::Connection& c) -> AppResult<void> {
        // As with templates, a refusal leaves before the repository call, so nothing is written to
        // the history.
        auto checked = orlenta::overlays::check_alert(alert);
        if (!checked) return std::unexpected(refusal(checked.error()));
        return from_db(alerts::record_alert(c, *checked));
    }));
}

CallResult list_alert_history(Call& call) {
    // The limit is optional and goes to the repository as it was read; this handler sets no
    // default.
    ORLENTA_ARG(limit, call.opt_limit("limit"));
    return list_reply(
        with_read_connection(call.state(), [&](db::Connection& c) { return from_db(alerts::list_history(c, limit)); }));
}

CallResult clear_alert_history(Call& call) {
    return to_result(with_main_connection(call.state(), [](db::Connection& c) { return from_db(alerts::clear_history(c)); }));
}

}  // namespace orlenta::commands::overlays
