/*
 * Enters the service handlers in the command table, both the database ones and the two that work
 * with archive files.
 */
#include "commands/services/register.hpp"

#include "commands/services/service_commands.hpp"

namespace orlenta::commands::services {

void register_commands(CommandTable& table) {
    table.add("list_services", Runs::Main, list_services);
    table.add("get_service", Runs::Main, get_service);
    table.add("latest_service_id", Runs::Main, latest_service_id);
    table.add("create_service", Runs::Main, create_service);
    table.add("save_service", Runs::Main, save_service);
    table.add("duplicate_service", Runs::Main, duplicate_service);
    table.add("delete_service", Runs::Main, delete_service);
    // Export and import read or write archive files and report progress; they are entered as
    // Runs::Task, the database commands as Runs::Main.
    table.add("export_service", Runs::Task, export_service);
    table.add("import_service", Runs::Task, import_service);
}

}  // namespace orlenta::commands::services
