/*
 * Enters the alert and lower-third handlers in the command table, all as Runs::Main. The handlers
 * are passed directly, so adding a command means declaring it in overlay_commands.hpp and giving
 * it a line here.
 */
#include "commands/overlays/overlay_commands.hpp"

namespace orlenta::commands::overlays {

void register_commands(CommandTable& table) {
    table.add("list_alert_templates", Runs::Main, list_alert_templates);
    table.add("add_alert_template", Runs::Main, add_alert_template);
    table.add("delete_alert_template", Runs::Main, delete_alert_template);
    table.add("record_alert", Runs::Main, record_alert);
    table.add("list_alert_history", Runs::Main, list_alert_history);
    table.add("clear_alert_history", Runs::Main, clear_alert_history);
    table.add("list_lower_thirds", Runs::Main, list_lower_thirds);
    table.add("add_lower_third", Runs::Main, add_lower_third);
    table.add("delete_lower_third", Runs::Main, delete_lower_third);
}

}  // namespace orlenta::commands::overlays
