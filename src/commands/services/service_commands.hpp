#pragma once
// The service commands: thin handlers over the service repository. Queries take the read-only
// connection first; writers the main one. A lock is held only for the database work.
#include "core/dispatcher.hpp"

namespace orlenta::commands::services {

CallResult list_services(Call& call);
CallResult get_service(Call& call);
CallResult latest_service_id(Call& call);
CallResult create_service(Call& call);
CallResult save_service(Call& call);
CallResult duplicate_service(Call& call);
CallResult delete_service(Call& call);

}  // namespace orlenta::commands::services
