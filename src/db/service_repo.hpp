#pragma once
// Saved services and their items. The repository takes no lock: its caller holds the connection
// for the whole call. Every statement is prepared per call and finalised at its end.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db_error.hpp"
#include "db/sqlite.hpp"
#include "domain/service_items.hpp"
#include "domain/service_items_validation.hpp"

namespace orlenta::db {

struct ServiceMeta {
    std::int64_t id = 0;
    std::string uuid;
    std::string name;
    std::optional<std::string> date;
    std::optional<std::string> default_theme;
    std::optional<std::string> notes;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    bool operator==(const ServiceMeta&) const = default;
};

struct Service {
    ServiceMeta meta;
    std::vector<service_items::ItemRecord> items;  // in position order
};

struct ServiceSummary {
    ServiceMeta meta;
    std::int64_t item_count = 0;
};

// The header columns, in the order meta_from_row reads them.
inline constexpr const char* SERVICE_COLUMNS = "id, uuid, name, service_date, default_theme, notes, created_at, updated_at";

namespace service_repo {

// Checks the header and inserts it with a new uuid; autocommit, no transaction of its own.
StoreResult<std::int64_t> insert_service(Connection& conn, const service_items::ServiceInput& input);
// Checks header and items, then replaces the header and the whole item list in one transaction
// of its own: the caller must not hold one open.
StoreResult<void> update_service(Connection& conn, std::int64_t id, const service_items::ServiceInput& input,
                                 const std::vector<service_items::ItemRecord>& items);
// The header and every item; one unreadable item fails the whole service.
StoreResult<Service> get_service(Connection& conn, std::int64_t id);
// Columns 0 to 7 of a row laid out as SERVICE_COLUMNS.
DbResult<ServiceMeta> meta_from_row(const Statement& row);
// One service_items row per item, inside the caller's transaction; deletes and commits nothing.
StoreResult<void> insert_items(Connection& conn, std::int64_t service_id, const std::vector<service_items::ItemRecord>& items);

// All services with their item counts, most recently updated first.
StoreResult<std::vector<ServiceSummary>> list_services(Connection& conn);
StoreResult<std::optional<std::int64_t>> latest_service_id(Connection& conn);
// Items go with the service; an id without a row is not an error.
StoreResult<void> delete_service(Connection& conn, std::int64_t id);
// A copy of `source_id` under the header `input` (blank theme and notes taken from the source),
// header and items written in one transaction of its own. Gives the new id.
StoreResult<std::int64_t> duplicate_service(Connection& conn, std::int64_t source_id, const service_items::ServiceInput& input);

}  // namespace service_repo

}  // namespace orlenta::db
