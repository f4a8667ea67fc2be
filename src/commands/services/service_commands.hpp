#pragma once
// The service commands: thin handlers over the service repository. Queries take the read-only
// connection first; writers the main one. A lock is held only for the database work.
#include "core/dispatcher.hpp"
#include "domain/service_items.hpp"
#include "domain/service_items_validation.hpp"

namespace orlenta::commands::services {

CallResult list_services(Call& call);
CallResult get_service(Call& call);
CallResult latest_service_id(Call& call);
CallResult create_service(Call& call);
CallResult save_service(Call& call);
CallResult duplicate_service(Call& call);
CallResult delete_service(Call& call);
CallResult export_service(Call& call);
CallResult import_service(Call& call);

}  // namespace orlenta::commands::services

// The argument readers of the service commands.
namespace orlenta {

// The `input` of create_service and save_service.
template <>
struct RecordReader<service_items::ServiceInput> {
    static service_items::ServiceInput read(const Json& json);
};

// The `items` of save_service.
template <>
struct RecordReader<service_items::ItemRecord> {
    static service_items::ItemRecord read(const Json& json);
};

}  // namespace orlenta
