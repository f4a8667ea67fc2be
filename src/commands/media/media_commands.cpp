/*
 * Answers the media library commands by reading the arguments, running one repository call on a
 * connection and turning the rows into JSON. Two record readers at the top build the query and the
 * change from the caller's JSON. Database handlers pass their call through repo(), so storage
 * errors reach them as AppError, which failed() or to_result makes the reply. Importing and
 * deleting also touch files, and both take the store's folder from media_dir so that they agree on
 * where it is.
 */
#include "commands/media/media_commands.hpp"

#include <filesystem>

#include "base/log.hpp"
#include "core/app_state.hpp"
#include "db/media_repo.hpp"
#include "domain/service_items_strict_json.hpp"
#include "services/media_files.hpp"
#include "services/media_import.hpp"

namespace orlenta {

media::MediaQuery RecordReader<media::MediaQuery>::read(const Json& json) {
    using namespace service_items::strict_json;
    media::MediaQuery query;
    // Members that match no branch fall through without effect, and absent ones keep the default
    // of MediaQuery. An empty object therefore gives the same query as a call without one.
    each_member(json, "struct MediaQuery", [&](std::string_view member, const Json& v) {
        if (member == "text") query.text = read_optional_string(v);
        else if (member == "folderId") query.folder_id = read_optional_int<std::int64_t>(v);
        else if (member == "unfiled") {
            // The type is tested by hand because this member is a plain bool: null has no value to
            // stand for here, while the optional members around it can hold "none".
            if (!v.is_boolean()) fail_type(v, "a boolean");
            query.unfiled = v.get<bool>();
        } else if (member == "tag") query.tag = read_optional_string(v);
        else if (member == "kind") query.kind = read_optional_string(v);
    });
    return query;
}

media::MediaUpdate RecordReader<media::MediaUpdate>::read(const Json& json) {
    using namespace service_items::strict_json;
    // Name and tags are gathered in optionals so that a missing member differs from an empty one.
    // {"name": "", "tags": []} passes both need() calls, while {"name": ""} stops at the tags.
    std::optional<std::string> name;
    std::optional<std::vector<std::string>> tags;
    media::MediaUpdate change;
    each_member(json, "struct MediaUpdate", [&](std::string_view member, const Json& v) {
        if (member == "name") name = read_string(v);
        else if (member == "folderId") change.folder_id = read_optional_int<std::int64_t>(v);
        else if (member == "tags") {
            if (!v.is_array()) fail_type(v, "a sequence");
            // Sets the optional before the loop, so an empty array counts as given and yields no
            // tags, not a missing member.
            tags.emplace();
            for (const auto& tag : v) tags->push_back(read_string(tag));
        }
    });
    change.name = need(std::move(name), "name");
    change.tags = need(std::move(tags), "tags");
    return change;
}

namespace commands::media {
namespace fs = std::filesystem;
namespace {

// Runs one repository call on a locked connection, turning its error into the command's message.
template <class Work>
auto repo(Work&& work) {
    // The callable is moved into the returned lambda, which outlives this function's parameter.
    // The lambda is not mutable, so work is called as const and must allow that.
    return [work = std::forward<Work>(work)](db::Connection& conn) {
        auto result = work(conn);
        using Value = typename decltype(result)::value_type;
        if (!result) return AppResult<Value>(std::unexpected(db::to_app_error(result.error())));
        // A void result has no value to move out, so success is built on its own; the other branch
        // would not compile for it.
        if constexpr (std::is_void_v<Value>) return AppResult<void>();
        else return AppResult<Value>(std::move(*result));
    };
}

// Repository results carry an AppError but a reply carries a CallError, so the error is wrapped
// once here for the handlers that build their own JSON.
CallResult failed(AppError error) { return std::unexpected(CallError(std::move(error))); }

template <class T, class ToJson>
Json json_list(const std::vector<T>& items, ToJson&& to_json) {
    Json out = Json::array();
    for (const auto& item : items) out.push_back(to_json(item));
    return out;
}

// Import writes with this folder and deletion checks against it. Changing it for one alone would
// make deletion leave the files of new imports behind.
fs::path media_dir(Call& call) { return call.app().data_dir() / "media"; }

// A deleted medium's files go only when they lie in the media store; a restored row pointing
// anywhere else is left alone.
void remove_stored_file(const std::string& stored, const fs::path& folder) {
    fs::path path(stored);
    // The folder is the one the file should lie in, not just the root of the store: delete_media
    // passes "media" for the medium and "media/thumbs" for its thumbnail.
    if (!media_files::is_store_entry(path, folder)) {
        log::warn("orlenta_lib::media", "archivo fuera de la carpeta de medios, no se borra: " + stored);
        return;
    }
    // The error_code overload keeps a failed removal from throwing. The row is already gone by
    // then, so the error is dropped and the command still succeeds.
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

CallResult list_media(Call& call) {
    ORLENTA_ARG(query, call.opt_record<orlenta::media::MediaQuery>("query"));
    // A call without a query runs with a default MediaQuery, so the repository needs no separate
    // path for it.
    auto filter = query.value_or(orlenta::media::MediaQuery{});
    // The lambda borrows filter by reference, which holds because the connection call has returned
    // its rows before this handler goes on.
    auto rows = with_read_connection(call.state(), repo([&](db::Connection& c) { return media_repo::query_media(c, filter); }));
    if (!rows) return failed(std::move(rows).error());
    // The full orlenta::media spelling is needed: a plain `media::` would find
    // orlenta::commands::media, the namespace of these handlers.
    return json_list(*rows, orlenta::media::media_record_json);
}

CallResult list_media_tags(Call& call) {
    auto tags = with_read_connection(call.state(), repo([](db::Connection& c) { return media_repo::list_media_tags(c); }));
    if (!tags) return failed(std::move(tags).error());
    return json_list(*tags, orlenta::media::media_tag_count_json);
}

CallResult list_media_folders(Call& call) {
    auto folders =
        with_read_connection(call.state(), repo([](db::Connection& c) { return media_repo::list_media_folders(c); }));
    if (!folders) return failed(std::move(folders).error());
    return json_list(*folders, orlenta::media::media_folder_json);
}

CallResult import_media(Call& call) {
    ORLENTA_ARG(texts, call.texts("paths"));
    ORLENTA_ARG(folder_id, call.opt_id("folderId"));
    ORLENTA_ARG(channel, call.channel("onProgress"));
    std::vector<fs::path> paths(texts.begin(), texts.end());
    // The importer gets a bare pointer to the channel, while the local variable keeps it alive
    // until the call returns. Its report is answered as it comes, with no error branch here.
    auto report = media_files::import_media_files(call.state(), paths, {folder_id, 0}, channel.get(), media_dir(call));
    return orlenta::media::media_import_report_json(report);
}

CallResult update_media(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    ORLENTA_ARG(change, call.record<orlenta::media::MediaUpdate>("change"));
    // The repository returns the record after the change, so the reply shows it without a second
    // query.
    auto record = with_main_connection(call.state(), repo([&](db::Connection& c) { return media_repo::update_media(c, id, change); }));
    if (!record) return failed(std::move(record).error());
    return orlenta::media::media_record_json(*record);
}

CallResult media_usage(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    auto usage = with_read_connection(call.state(), repo([id](db::Connection& c) { return media_repo::find_media_usage(c, id); }));
    if (!usage) return failed(std::move(usage).error());
    return orlenta::media::media_usage_json(*usage);
}

CallResult delete_media(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    // The row goes first and its deleted record supplies the paths for the clean-up. If the
    // database refuses, the handler returns before any file is touched, so a medium that stays
    // listed keeps its files.
    auto record = with_main_connection(call.state(), repo([id](db::Connection& c) { return media_repo::delete_media_row(c, id); }));
    if (!record) return failed(std::move(record).error());
    auto folder = media_dir(call);
    remove_stored_file(record->path, folder);
    // A medium may have no thumbnail, and then there is nothing more to remove.
    if (record->thumb_path) remove_stored_file(*record->thumb_path, folder / "thumbs");
    return Json(nullptr);
}

CallResult create_media_folder(Call& call) {
    ORLENTA_ARG(name, call.text("name"));
    auto folder =
        with_main_connection(call.state(), repo([&](db::Connection& c) { return media_repo::create_media_folder(c, name); }));
    if (!folder) return failed(std::move(folder).error());
    return orlenta::media::media_folder_json(*folder);
}

CallResult rename_media_folder(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    ORLENTA_ARG(name, call.text("name"));
    // Renaming yields no record, so to_result turns success or error into the reply directly;
    // deleting a folder below works the same way.
    return to_result(
        with_main_connection(call.state(), repo([&](db::Connection& c) { return media_repo::rename_media_folder(c, id, name); })));
}

CallResult delete_media_folder(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    return to_result(
        with_main_connection(call.state(), repo([id](db::Connection& c) { return media_repo::delete_media_folder(c, id); })));
}

}  // namespace commands::media
}  // namespace orlenta
