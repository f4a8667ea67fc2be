/*
 * Answers the Bible commands: each handler reads its named arguments from the Call, does its work
 * and returns JSON or a CallError. Queries run on a read connection and deletion on the main one,
 * while the import receives the whole app state and a progress channel. Database errors pass
 * through from_db to become AppErrors, then are wrapped as CallErrors. The RecordReader
 * specialisations supply the parsing for the record arguments.
 */
#include "commands/bibles/bible_commands.hpp"

#include "base/unicode_text.hpp"
#include "core/app_state.hpp"
#include "db/bible_repo.hpp"
#include "domain/service_items_json.hpp"
#include "services/bible_import.hpp"

namespace orlenta {

bible::Segment RecordReader<bible::Segment>::read(const Json& json) { return service_items::read_segment(json); }

bible::ScriptureRequest RecordReader<bible::ScriptureRequest>::read(const Json& json) {
    return bible::read_scripture_request(json);
}

bible::BibleMeta RecordReader<bible::BibleMeta>::read(const Json& json) { return bible::read_bible_meta(json); }

namespace commands::bibles {
namespace {

// Lets a connection callback return a repository result as an AppResult: the error is translated,
// the value moved out.
template <class T>
AppResult<T> from_db(db::DbResult<T> result) {
    if (!result) return std::unexpected(db::to_app_error(result.error()));
    // A void result has no value to move, so this branch is chosen at compile time.
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(*result);
}

// Converts the items one by one in their given order. The output starts as an array, so an empty
// vector gives [] and not null.
template <class T>
CallResult to_array(AppResult<std::vector<T>> result) {
    if (!result) return std::unexpected(CallError(std::move(result).error()));
    Json out = Json::array();
    for (const auto& item : *result) out.push_back(item);
    return out;
}

}  // namespace

CallResult list_bible_translations(Call& call) {
    return to_array(with_read_connection(call.state(), [](db::Connection& conn) {
        return from_db(bible_repo::list_translations(conn));
    }));
}

CallResult delete_bible_translation(Call& call) {
    // The code is passed on as received; unlike import_bible, this command does not normalise it.
    ORLENTA_ARG(code, call.text("code"));
    return to_result(with_main_connection(call.state(), [&](db::Connection& conn) {
        return from_db(bible_repo::delete_translation(conn, code));
    }));
}

CallResult list_bible_books(Call& call) {
    ORLENTA_ARG(translation, call.text("translation"));
    return to_array(with_read_connection(call.state(), [&](db::Connection& conn) {
        return from_db(bible_repo::list_books(conn, translation));
    }));
}

CallResult get_bible_verses(Call& call) {
    ORLENTA_ARG(translation, call.text("translation"));
    ORLENTA_ARG(book, call.book("book"));
    ORLENTA_ARG(segments, call.records<bible::Segment>("segments"));
    return to_array(with_read_connection(call.state(), [&](db::Connection& conn) {
        return from_db(bible_repo::verses_in_segments(conn, translation, book, segments));
    }));
}

CallResult bible_search(Call& call) {
    ORLENTA_ARG(translation, call.text("translation"));
    ORLENTA_ARG(input, call.text("input"));
    ORLENTA_ARG(limit, call.opt_limit("limit"));
    auto result = with_read_connection(call.state(), [&](db::Connection& conn) {
        // `input` goes before `translation` here, the reverse of the reading order above. Both
        // come from call.text, so swapping them would still compile.
        return from_db(bible_repo::search_verses(conn, input, translation, limit));
    });
    if (!result) return std::unexpected(CallError(std::move(result).error()));
    return bible::search_result_to_json(*result);
}

CallResult build_scripture(Call& call) {
    ORLENTA_ARG(request, call.record<bible::ScriptureRequest>("request"));
    return to_result(with_read_connection(call.state(), [&](db::Connection& conn) {
        // No from_db here: the builder's result is handed on as it is.
        return passage_slicer::build_passage(conn, request);
    }));
}

CallResult detect_bible_import(Call& call) {
    ORLENTA_ARG(path, call.path("path"));
    auto detection = bible_import::detect_bible_file(path);
    if (!detection) return std::unexpected(CallError(std::move(detection).error()));
    return bible::bible_detection_json(*detection);
}

CallResult import_bible(Call& call) {
    ORLENTA_ARG(path, call.path("path"));
    ORLENTA_ARG(meta, call.record<bible::BibleMeta>("meta"));
    ORLENTA_ARG(channel, call.channel("onProgress"));
    // Normalised before the test, so a code that normalises to nothing is refused and the import
    // gets the normalised form. The name is trimmed only for the test: "  " is refused, while " A
    // " goes on with its spaces.
    meta.code = bible::normalize_code(meta.code);
    if (meta.code.empty() || text::trim(meta.name).empty())
        return std::unexpected(CallError(AppError::message(bible_import::kCodeAndNameRequired)));
    auto report = bible_import::run_bible_import(call.state(), path, meta, channel.get());
    if (!report) return std::unexpected(CallError(std::move(report).error()));
    return bible::bible_import_report_json(*report);
}

}  // namespace commands::bibles
}  // namespace orlenta
