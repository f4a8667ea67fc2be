/*
 * Reads and changes the church profile and its logo; on success each command answers with the
 * object made by make_payload. Saving and removing the logo load the current profile and store the
 * new one inside one main-connection callback. Logo files are deleted only after that callback has
 * succeeded, so a failed store leaves them in place.
 */
#include "commands/church/church_commands.hpp"

#include "core/app_state.hpp"
#include "db/church_repo.hpp"
#include "services/church_logo.hpp"

namespace orlenta {

church::ChurchProfile RecordReader<church::ChurchProfile>::read(const Json& json) {
    return church::read_profile_value(json);
}

namespace commands::church {
namespace {

using orlenta::church::ChurchProfile;
namespace repo = db::church_repo;

// Takes only the connection, so get_church can pass it directly as its callback.
AppResult<ChurchProfile> load(db::Connection& conn) {
    auto profile = repo::load_profile(conn);
    if (!profile) return std::unexpected(db::to_app_error(profile.error()));
    return std::move(*profile);
}

// Besides the profile, the result carries `dropped_file`, an optional file name that the caller
// deletes once its store has succeeded.
AppResult<repo::LoadedProfile> load_for_update(db::Connection& conn) {
    auto loaded = repo::load_profile_for_update(conn);
    if (!loaded) return std::unexpected(db::to_app_error(loaded.error()));
    return std::move(*loaded);
}

CallResult failed(AppError error) { return std::unexpected(CallError(std::move(error))); }

}  // namespace

std::filesystem::path logo_dir(AppHandle& app) { return app.data_dir() / "church"; }

// Works on its own copy of the profile: when the check returns no logo, the answer has neither
// logo nor path, and the stored profile is not touched here.
Json make_payload(AppHandle& app, ChurchProfile profile) {
    Json logo_path = nullptr;
    if (profile.logo) {
        auto dir = logo_dir(app);
        profile.logo = church_logo::checked_stored_logo(dir, *profile.logo);
        if (profile.logo) logo_path = (dir / profile.logo->file).string();
    }
    Json out = Json::object();
    out["profile"] = orlenta::church::profile_to_json(profile);
    out["logoPath"] = std::move(logo_path);
    return out;
}

CallResult get_church(Call& call) {
    auto profile = with_read_connection(call.state(), load);
    if (!profile) return failed(std::move(profile).error());
    return make_payload(call.app(), std::move(*profile));
}

CallResult save_church(Call& call) {
    ORLENTA_ARG(input, call.record<ChurchProfile>("profile"));
    // Declared outside the callback because the file is removed after it returns.
    std::optional<std::string> dropped;
    auto stored = with_main_connection(call.state(), [&](db::Connection& conn) -> AppResult<ChurchProfile> {
        auto current = ORLENTA_TRY(load_for_update(conn));
        dropped = current.dropped_file;
        // The logo changes only through its own commands.
        ChurchProfile next{input.name, current.profile.logo, input.colors, input.logo_display};
        ORLENTA_TRY(repo::store_profile(conn, next));
        // The answer is built from what was stored, so it shows the current logo even if the input
        // carried another.
        return next;
    });
    if (!stored) return failed(std::move(stored).error());
    if (dropped) church_logo::remove_logo_file(logo_dir(call.app()), dropped);
    return make_payload(call.app(), std::move(*stored));
}

CallResult remove_church_logo(Call& call) {
    auto dir = logo_dir(call.app());
    std::optional<std::string> previous, dropped;
    auto stored = with_main_connection(call.state(), [&](db::Connection& conn) -> AppResult<ChurchProfile> {
        auto current = ORLENTA_TRY(load_for_update(conn));
        // The file name must be copied before reset() below, or nothing would be left to tell
        // which file to delete.
        if (current.profile.logo) previous = current.profile.logo->file;
        dropped = current.dropped_file;
        current.profile.logo.reset();
        ORLENTA_TRY(repo::store_profile(conn, current.profile));
        return std::move(current.profile);
    });
    if (!stored) return failed(std::move(stored).error());
    // By now the stored profile no longer names this file. Deleting it first would, if the store
    // then failed, leave a profile pointing to a missing logo. Either name may be empty.
    church_logo::remove_logo_file(dir, previous);
    church_logo::remove_logo_file(dir, dropped);
    return make_payload(call.app(), std::move(*stored));
}

CallResult import_church_logo(Call& call) {
    ORLENTA_ARG(path, call.path("path"));
    // Receives the app state instead of an open connection, and gives back the profile to answer
    // with.
    auto profile = church_logo::import_logo(logo_dir(call.app()), path, call.state());
    if (!profile) return failed(std::move(profile).error());
    return make_payload(call.app(), std::move(*profile));
}

void register_commands(CommandTable& table) {
    table.add("get_church", Runs::Main, get_church);
    table.add("save_church", Runs::Main, save_church);
    table.add("remove_church_logo", Runs::Main, remove_church_logo);
    table.add("import_church_logo", Runs::Task, import_church_logo);
}

}  // namespace commands::church
}  // namespace orlenta
