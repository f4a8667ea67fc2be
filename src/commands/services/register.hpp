#pragma once
#include "core/dispatcher.hpp"

namespace orlenta::commands::services {

// list_services, get_service, latest_service_id, create_service, save_service,
// duplicate_service and delete_service.
void register_commands(CommandTable& table);

}  // namespace orlenta::commands::services
