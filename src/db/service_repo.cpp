/*
 * Stores a service as one header row plus ordered item rows, and reads both back with type checks
 * on the columns. Writes validate their input before touching the database; replacing or copying a
 * service wraps header and items in one transaction, since insert_items opens none itself. Item
 * payloads and overrides travel as JSON text, so reading a service can fail on the database, on a
 * column type or on a document. Each update renews updated_at, which orders the list and picks the
 * latest service.
 */
#include "db/service_repo.hpp"


#include "base/unicode_text.hpp"
#include "base/uuid.hpp"
#include "domain/service_items_json.hpp"

namespace orlenta::db {
namespace {

using service_items::ItemRecord;
using service_items::ServiceInput;

// The stored form of an optional header text: trimmed, and NULL when nothing is left.
std::optional<std::string> stored_text(const std::optional<std::string>& text) {
    // A text of only spaces is stored as NULL, just like an absent one.
    if (!text) return std::nullopt;
    auto trimmed = text::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Shared by insert_service and duplicate_service, which validate first. The data column from
// schema step 2 is NOT NULL, so it gets an empty array while the items live in service_items.
StoreResult<std::int64_t> insert_header(Connection& conn, const ServiceInput& input) {
    auto stmt = ORLENTA_TRY(conn.prepare(
        "INSERT INTO services (uuid, name, data, service_date, default_theme, notes) VALUES (?1, ?2, '[]', ?3, ?4, ?5)"));
    stmt.bind(1, new_uuid_v4())
        .bind(2, text::trim(input.name))
        .bind(3, stored_text(input.date))
        .bind(4, stored_text(input.default_theme))
        .bind(5, stored_text(input.notes));
    ORLENTA_TRY(stmt.run());
    // Must be read before any item is inserted, because that insert would replace the connection's
    // last row id.
    return conn.last_insert_rowid();
}

DbResult<std::string> required_text(const Statement& row, int column, const char* name) {
    // SQLite's column readers convert silently, so the stored type is checked before reading. NULL
    // fails too: services.uuid is a nullable column, and a row without one gives SQLITE_MISMATCH.
    if (sqlite3_column_type(row.handle(), column) != SQLITE_TEXT)
        return std::unexpected(SqliteError{SQLITE_MISMATCH, std::string("Invalid column type at index: ") +
                                                                std::to_string(column) + ", name: " + name});
    return row.text(column);
}

DbResult<std::optional<std::string>> optional_text(const Statement& row, int column, const char* name) {
    // Only NULL counts as absent; a number in the column is still a mismatch.
    if (row.is_null(column)) return std::optional<std::string>{};
    return required_text(row, column, name);
}

DbResult<std::int64_t> required_int(const Statement& row, int column, const char* name) {
    // Without this check a NULL would read as 0 and pass for a real id or time.
    if (sqlite3_column_type(row.handle(), column) != SQLITE_INTEGER)
        return std::unexpected(SqliteError{SQLITE_MISMATCH, std::string("Invalid column type at index: ") +
                                                                std::to_string(column) + ", name: " + name});
    return row.int64(column);
}

// A failed check as the repository's Invalid error, holding the check's message.
StoreResult<void> checked(service_items::CheckResult check) {
    if (!check) return std::unexpected(DbError::invalid(std::move(check).error()));
    return {};
}

}  // namespace

namespace service_repo {

// Creates the header alone; a new service has no items until update_service or insert_items adds
// them.
StoreResult<std::int64_t> insert_service(Connection& conn, const ServiceInput& input) {
    ORLENTA_TRY(checked(service_items::validate_service_input(input)));
    return insert_header(conn, input);
}

StoreResult<void> update_service(Connection& conn, std::int64_t id, const ServiceInput& input,
                                 const std::vector<ItemRecord>& items) {
    // Both checks come before the transaction, so rejected input writes nothing.
    ORLENTA_TRY(checked(service_items::validate_service_input(input)));
    ORLENTA_TRY(checked(service_items::validate_items(items)));
    auto transaction = ORLENTA_TRY(Transaction::begin(conn));
    auto header = ORLENTA_TRY(conn.prepare(
        "UPDATE services SET name = ?2, service_date = ?3, default_theme = ?4, notes = ?5, updated_at = unixepoch() "
        "WHERE id = ?1"));
    header.bind(1, id)
        .bind(2, text::trim(input.name))
        .bind(3, stored_text(input.date))
        .bind(4, stored_text(input.default_theme))
        .bind(5, stored_text(input.notes));
    ORLENTA_TRY(header.run());
    // SQLite counts matched rows even when their values stay the same, so 0 means the id is gone.
    // The count belongs to the latest write, so it must be read before the DELETE below.
    if (conn.changes() == 0) return std::unexpected(DbError::invalid("El servicio ya no existe"));
    // The old rows go first because position and uid are unique within a service; inserting a
    // reordered list beside them would collide. Items therefore get new row ids on each save,
    // while their uids persist.
    auto clear = ORLENTA_TRY(conn.prepare("DELETE FROM service_items WHERE service_id = ?1"));
    clear.bind(1, id);
    ORLENTA_TRY(clear.run());
    ORLENTA_TRY(insert_items(conn, id, items));
    ORLENTA_TRY(transaction.commit());
    return {};
}

// Positions come from the list order, starting at 0, so the service must have no items at those
// positions yet. A failure midway leaves the earlier rows in place unless the caller's transaction
// undoes them, as in update_service and duplicate_service.
StoreResult<void> insert_items(Connection& conn, std::int64_t service_id, const std::vector<ItemRecord>& items) {
    auto stmt = ORLENTA_TRY(conn.prepare(
        "INSERT INTO service_items (service_id, uid, position, kind, ref_id, payload, overrides) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        // SQLite refuses new bindings on a statement that has run and not been reset.
        stmt.reset();
        stmt.bind(1, service_id)
            .bind(2, item.uid)
            .bind(3, static_cast<std::int64_t>(i))
            .bind(4, item.payload.kind_name())
            .bind(5, item.payload.ref_id())
            .bind(6, service_items::write_item_payload_json(item.payload))
            .bind(7, service_items::write_item_overrides_json(item.overrides));
        ORLENTA_TRY(stmt.run());
    }
    return {};
}

// Reads columns 0 to 7 by position, so SERVICE_COLUMNS must keep this order; get_service and
// list_services both select through it.
DbResult<ServiceMeta> meta_from_row(const Statement& row) {
    ServiceMeta meta;
    meta.id = ORLENTA_TRY(required_int(row, 0, "id"));
    meta.uuid = ORLENTA_TRY(required_text(row, 1, "uuid"));
    meta.name = ORLENTA_TRY(required_text(row, 2, "name"));
    meta.date = ORLENTA_TRY(optional_text(row, 3, "service_date"));
    meta.default_theme = ORLENTA_TRY(optional_text(row, 4, "default_theme"));
    meta.notes = ORLENTA_TRY(optional_text(row, 5, "notes"));
    meta.created_at = ORLENTA_TRY(required_int(row, 6, "created_at"));
    meta.updated_at = ORLENTA_TRY(required_int(row, 7, "updated_at"));
    return meta;
}

StoreResult<Service> get_service(Connection& conn, std::int64_t id) {
    Service service;
    {
        auto header = ORLENTA_TRY(conn.prepare(std::string("SELECT ") + SERVICE_COLUMNS + " FROM services WHERE id = ?1"));
        header.bind(1, id);
        if (!ORLENTA_TRY(header.step())) return std::unexpected(DbError::invalid("El servicio no existe"));
        service.meta = ORLENTA_TRY(meta_from_row(header));
    }
    auto rows = ORLENTA_TRY(
        conn.prepare("SELECT uid, payload, overrides FROM service_items WHERE service_id = ?1 ORDER BY position"));
    rows.bind(1, id);
    // A single unreadable item fails the whole service instead of being left out. The kind and
    // ref_id columns are not read, as the payload text carries the item.
    while (ORLENTA_TRY(rows.step())) {
        ItemRecord item;
        item.uid = ORLENTA_TRY(required_text(rows, 0, "uid"));
        auto payload = service_items::item_payload_from_text(ORLENTA_TRY(required_text(rows, 1, "payload")));
        if (!payload) return std::unexpected(DbError(JsonError{std::move(payload).error()}));
        auto overrides = service_items::item_overrides_from_text(ORLENTA_TRY(required_text(rows, 2, "overrides")));
        if (!overrides) return std::unexpected(DbError(JsonError{std::move(overrides).error()}));
        item.payload = std::move(*payload);
        item.overrides = std::move(*overrides);
        service.items.push_back(std::move(item));
    }
    return service;
}

StoreResult<std::vector<ServiceSummary>> list_services(Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.prepare(std::string("SELECT ") + SERVICE_COLUMNS +
                                         ", (SELECT count(*) FROM service_items i WHERE i.service_id = services.id)\n"
                                         "         FROM services ORDER BY updated_at DESC, id DESC"));
    std::vector<ServiceSummary> out;
    while (ORLENTA_TRY(stmt.step())) {
        ServiceSummary row;
        row.meta = ORLENTA_TRY(meta_from_row(stmt));
        // The count follows the eight header columns, hence index 8. The subquery gives 0 for a
        // service without items, which a plain join would drop from the list.
        row.item_count = ORLENTA_TRY(required_int(stmt, 8, "count"));
        out.push_back(std::move(row));
    }
    return out;
}

StoreResult<std::optional<std::int64_t>> latest_service_id(Connection& conn) {
    // Uses the same order as list_services, so the result is the first entry of that list; an
    // empty table gives an empty optional.
    auto stmt = ORLENTA_TRY(conn.prepare("SELECT id FROM services ORDER BY updated_at DESC, id DESC LIMIT 1"));
    if (!ORLENTA_TRY(stmt.step())) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(ORLENTA_TRY(required_int(stmt, 0, "id")));
}

StoreResult<void> delete_service(Connection& conn, std::int64_t id) {
    // The item rows go through ON DELETE CASCADE, which SQLite applies only with foreign keys
    // enabled on the connection. An unknown id succeeds without deleting.
    auto stmt = ORLENTA_TRY(conn.prepare("DELETE FROM services WHERE id = ?1"));
    stmt.bind(1, id);
    ORLENTA_TRY(stmt.run());
    return {};
}

StoreResult<std::int64_t> duplicate_service(Connection& conn, std::int64_t source_id, const ServiceInput& input) {
    ORLENTA_TRY(checked(service_items::validate_service_input(input)));
    auto source = ORLENTA_TRY(get_service(conn, source_id));
    ServiceInput copy = input;
    // A blank theme or notes field counts as missing and takes the source's value. Name and date
    // come from the input alone, so a copy without a date stays undated.
    if (!stored_text(input.default_theme)) copy.default_theme = source.meta.default_theme;
    if (!stored_text(input.notes)) copy.notes = source.meta.notes;
    // Stored items are checked again, so a source that breaks the current rules cannot be copied.
    ORLENTA_TRY(checked(service_items::validate_items(source.items)));
    // Header and items commit together, so no failure or crash leaves an empty copy behind.
    auto transaction = ORLENTA_TRY(Transaction::begin(conn));
    auto id = ORLENTA_TRY(insert_header(conn, copy));
    // The copies keep the source's uids, which is allowed because a uid is unique only within its
    // service.
    ORLENTA_TRY(insert_items(conn, id, source.items));
    ORLENTA_TRY(transaction.commit());
    return id;
}

}  // namespace service_repo
}  // namespace orlenta::db
