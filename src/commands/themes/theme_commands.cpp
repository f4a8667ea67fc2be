/*
 * Serves the theme commands by running repository calls on a locked connection and turning the
 * rows into JSON. A handler reads its arguments, wraps its repository call in store, which
 * translates storage errors, and passes the outcome to reply, which picks the error or the JSON
 * form. Listing uses the read connection, the changes use the main one.
 */
#include "commands/themes/theme_commands.hpp"

#include <stdexcept>

#include "core/app_state.hpp"
#include "db/theme_repo.hpp"
#include "domain/theme_json.hpp"

namespace orlenta {

// The return type has no room for an error, so a refused theme leaves as an exception carrying the
// theme reader's own message.
themes::Theme RecordReader<themes::Theme>::read(const Json& json) {
    auto theme = themes::read_theme_value(json);
    if (!theme) throw std::runtime_error(theme.error());
    return std::move(*theme);
}

namespace commands::themes {
namespace {

namespace repo = db::theme_repo;

// Only a JSON error gets the unreadable-theme wording, the same prefix row_json gives a damaged
// row; other kinds keep the general database text.
AppError theme_error(const db::DbError& e) {
    if (e.kind == db::DbError::Kind::Json) return AppError::message("tema ilegible: " + e.message);
    return db::to_app_error(e);
}

// Runs one repository call on a locked connection, its storage error turned into the command's.
template <class Work>
auto store(Work&& work) {
    // The returned callable owns the work, but what the work captured by reference still lives in
    // the handler. It must therefore run before the handler returns, as it does when passed
    // straight to the connection helper.
    return [work = std::forward<Work>(work)](db::Connection& conn) {
        auto result = work(conn);
        using Value = typename decltype(result)::value_type;
        if (!result) return AppResult<Value>(std::unexpected(theme_error(result.error())));
        // A void result has no value to move out, so it needs a branch of its own at compile time.
        if constexpr (std::is_void_v<Value>) return AppResult<void>();
        else return AppResult<Value>(std::move(*result));
    };
}

Json row_json(const repo::ThemeRow& row) {
    Json out = Json::object();
    out["id"] = row.id;
    out["uuid"] = row.uuid;
    out["name"] = row.name;
    out["builtin"] = row.builtin;
    // An unreadable row has no usable theme: it answers null here, and the reason goes in a
    // separate field that readable rows lack.
    out["theme"] = row.unreadable ? Json(nullptr) : orlenta::themes::theme_to_json(row.theme);
    out["updatedAt"] = row.updated_at;
    // A damaged row: listed so the themes screen can show and delete it.
    if (row.unreadable) out["unreadable"] = "tema ilegible: " + *row.unreadable;
    return out;
}

Json list_json(const repo::ThemeList& list) {
    Json rows = Json::array();
    for (const auto& row : list.themes) rows.push_back(row_json(row));
    Json out = Json::object();
    out["themes"] = std::move(rows);
    out["defaultUuid"] = list.default_uuid;
    return out;
}

CallResult failed(AppError error) { return std::unexpected(CallError(std::move(error))); }

// The converter runs on success only, so list_json and row_json need not handle errors.
template <class T, class ToJson>
CallResult reply(AppResult<T> result, ToJson to_json) {
    if (!result) return failed(std::move(result).error());
    return to_json(*result);
}

}  // namespace

CallResult list_themes(Call& call) {
    return reply(with_read_connection(call.state(), store([](db::Connection& c) { return repo::list_themes(c); })),
                 list_json);
}

CallResult save_theme(Call& call) {
    ORLENTA_ARG(id, call.opt_id("id"));
    ORLENTA_ARG(name, call.text("name"));
    ORLENTA_ARG(theme, call.record<orlenta::themes::Theme>("theme"));
    return reply(with_main_connection(call.state(), store([&](db::Connection& c) {
                     // With an id the existing theme is updated, without one a new theme is
                     // inserted; both give the stored row for the reply.
                     return id ? repo::update_theme(c, *id, name, theme) : repo::insert_theme(c, name, theme);
                 })),
                 row_json);
}

CallResult duplicate_theme(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    ORLENTA_ARG(name, call.text("name"));
    return reply(with_main_connection(call.state(), store([&](db::Connection& c) -> db::StoreResult<repo::ThemeRow> {
                     // A failed read ends the work here, before the insert. Only the theme itself
                     // is taken from the source; the name comes from the call.
                     auto source = ORLENTA_TRY(repo::get_theme(c, id));
                     return repo::insert_theme(c, name, source.theme);
                 })),
                 row_json);
}

CallResult delete_theme(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    // Deletes and then lists on the same connection, so the reply shows the remaining themes and
    // the default as they stand after the deletion.
    return reply(with_main_connection(call.state(), store([id](db::Connection& c) -> db::StoreResult<repo::ThemeList> {
                     ORLENTA_TRY(repo::delete_theme(c, id));
                     return repo::list_themes(c);
                 })),
                 list_json);
}

// Chosen by uuid and not by row id, matching the defaultUuid that list_json reports.
CallResult set_default_theme(Call& call) {
    ORLENTA_ARG(uuid, call.text("uuid"));
    return to_result(with_main_connection(
        call.state(), store([&](db::Connection& c) { return repo::set_default_theme(c, uuid); })));
}

void register_commands(CommandTable& table) {
    table.add("list_themes", Runs::Main, list_themes);
    table.add("save_theme", Runs::Main, save_theme);
    table.add("duplicate_theme", Runs::Main, duplicate_theme);
    table.add("delete_theme", Runs::Main, delete_theme);
    table.add("set_default_theme", Runs::Main, set_default_theme);
}

}  // namespace commands::themes
}  // namespace orlenta
