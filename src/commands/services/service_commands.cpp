/*
 * Answers the service commands that need just the database, and reads their JSON arguments. A
 * handler wraps its repository call in store(), which turns a storage error into an AppError, and
 * runs it on the read or main connection. The result is then made into JSON by meta_json or
 * service_json after the connection call has returned.
 */
#include "commands/services/service_commands.hpp"

#include "core/app_state.hpp"
#include "db/service_repo.hpp"
#include "domain/service_items_json.hpp"
#include "domain/service_items_validation.hpp"
#include "domain/service_items_strict_json.hpp"
#include "domain/song_json.hpp"

namespace orlenta {

service_items::ServiceInput RecordReader<service_items::ServiceInput>::read(const Json& json) {
    using namespace service_items::strict_json;
    // The name is kept in an optional until the end so that need() can tell a missing name from an
    // empty one. The other members are optional in the record itself and can be written straight
    // into it.
    std::optional<std::string> name;
    service_items::ServiceInput out;
    each_member(json, "struct ServiceInput", [&](std::string_view member, const Json& v) {
        if (member == "name") name = read_string(v);
        else if (member == "date") out.date = read_optional_string(v);
        else if (member == "defaultTheme") out.default_theme = read_optional_string(v);
        else if (member == "notes") out.notes = read_optional_string(v);
    });
    out.name = need(std::move(name), "name");
    return out;
}

service_items::ItemRecord RecordReader<service_items::ItemRecord>::read(const Json& json) {
    auto record = service_items::item_record_from_value(json);
    // The item parser returns its error as a value, while this reader has no error in its return
    // type, so the error is thrown as the strict reader's own ReadError.
    if (!record) throw service_items::strict_json::ReadError(record.error());
    return std::move(*record);
}

namespace commands::services {
namespace {

using orlenta::service_items::ItemRecord;
using orlenta::service_items::ServiceInput;

// Runs one repository call, turning its storage error into the command's message.
template <class Work>
auto store(Work&& work) {
    // Takes the callable by move because the returned lambda runs after store() has ended. Work
    // may itself chain several repository calls, as create_service does, as long as it returns one
    // result.
    return [work = std::forward<Work>(work)](db::Connection& conn) {
        auto result = work(conn);
        using Value = typename decltype(result)::value_type;
        if (!result) return AppResult<Value>(std::unexpected(db::to_app_error(result.error())));
        // A void result carries no value to move, so its success is made separately.
        if constexpr (std::is_void_v<Value>) return AppResult<void>();
        else return AppResult<Value>(std::move(*result));
    };
}

Json meta_json(const db::ServiceMeta& meta) {
    Json out = Json::object();
    out["id"] = meta.id;
    out["uuid"] = meta.uuid;
    out["name"] = meta.name;
    // These three fields may be unset in a service, so they go through opt_json, while the rest
    // are assigned directly.
    out["date"] = song_json::opt_json(meta.date);
    out["defaultTheme"] = song_json::opt_json(meta.default_theme);
    out["notes"] = song_json::opt_json(meta.notes);
    out["createdAt"] = meta.created_at;
    out["updatedAt"] = meta.updated_at;
    return out;
}

Json service_json(const db::Service& service) {
    // Items are added in the order the service holds them, and a service without items gives an
    // empty array, not null.
    Json items = Json::array();
    for (const auto& item : service.items) items.push_back(orlenta::service_items::item_record_to_json(item));
    Json out = Json::object();
    out["meta"] = meta_json(service.meta);
    out["items"] = std::move(items);
    return out;
}

CallResult failed(AppError error) { return std::unexpected(CallError(std::move(error))); }

}  // namespace

CallResult list_services(Call& call) {
    auto rows = with_read_connection(call.state(), store([](db::Connection& c) { return db::service_repo::list_services(c); }));
    if (!rows) return failed(std::move(rows).error());
    Json out = Json::array();
    for (const auto& row : *rows) {
        // A list row is the same object as a service's meta with itemCount added, so a field added
        // to meta_json shows up in both replies. The items themselves are left out.
        Json summary = meta_json(row.meta);
        summary["itemCount"] = row.item_count;
        out.push_back(std::move(summary));
    }
    return out;
}

CallResult get_service(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    auto service =
        with_read_connection(call.state(), store([id](db::Connection& c) { return db::service_repo::get_service(c, id); }));
    if (!service) return failed(std::move(service).error());
    return service_json(*service);
}

CallResult latest_service_id(Call& call) {
    auto id = with_read_connection(call.state(), store([](db::Connection& c) { return db::service_repo::latest_service_id(c); }));
    if (!id) return failed(std::move(id).error());
    // The outer result says whether the query worked, the inner optional whether there is a
    // service. An id of 7 answers 7; an empty library answers null and is no error.
    return *id ? Json(**id) : Json(nullptr);
}

CallResult create_service(Call& call) {
    ORLENTA_ARG(input, call.record<ServiceInput>("input"));
    // The insert yields just the id, so the new service is read back on the same connection,
    // within one callback. The reply then shows the stored values, including the id and those in
    // the meta that the input lacks.
    auto service = with_main_connection(call.state(), store([&input](db::Connection& c) -> db::StoreResult<db::Service> {
        auto id = db::service_repo::insert_service(c, input);
        // Returning here skips the read, as there is no id to read by.
        if (!id) return std::unexpected(std::move(id).error());
        return db::service_repo::get_service(c, *id);
    }));
    if (!service) return failed(std::move(service).error());
    return service_json(*service);
}

CallResult save_service(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    ORLENTA_ARG(input, call.record<ServiceInput>("input"));
    // The input and the whole item list are converted before the main connection is asked for, so
    // parsing does not hold it.
    ORLENTA_ARG(items, call.records<ItemRecord>("items"));
    // Meta and items go to the repository in a single call, and the reply carries just its success
    // or error, not the saved service.
    return to_result(with_main_connection(
        call.state(), store([&](db::Connection& c) { return db::service_repo::update_service(c, id, input, items); })));
}

CallResult duplicate_service(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    ORLENTA_ARG(input, call.record<ServiceInput>("input"));
    // The input gives the copy its own name and other fields, and the id names the service to copy
    // from. Whatever value the repository returns becomes the reply through to_result.
    return to_result(with_main_connection(
        call.state(), store([&](db::Connection& c) { return db::service_repo::duplicate_service(c, id, input); })));
}

CallResult delete_service(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    return to_result(with_main_connection(
        call.state(), store([id](db::Connection& c) { return db::service_repo::delete_service(c, id); })));
}

}  // namespace commands::services
}  // namespace orlenta
