/*
 * Keeps the church profile as one JSON text under a single settings key, repairing it on load and
 * checking it on store.
 */
#include "db/church_repo.hpp"

#include "base/log.hpp"
#include "db/settings.hpp"

namespace orlenta::db::church_repo {
namespace {

constexpr const char* kProfileKey = "church_profile";

}  // namespace

DbResult<LoadedProfile> load_profile_for_update(Connection& conn) {
    auto stored = ORLENTA_TRY(get_setting(conn, kProfileKey));
    if (!stored) return LoadedProfile{church::default_profile(), std::nullopt};
    auto profile = church::read_stored_profile(*stored);
    // A stored text that cannot be read gives the default profile, just like a missing one; only a
    // database error reaches the caller.
    if (!profile) return LoadedProfile{church::default_profile(), std::nullopt};
    LoadedProfile loaded{std::move(*profile), std::nullopt};
    auto& logo = loaded.profile.logo;
    if (logo && !church::logo_is_usable(*logo)) {
        log::warn("orlenta_lib::commands::church", "logo guardado no utilizable: «" + logo->file + "» (" +
                                                       std::to_string(logo->width) + "×" + std::to_string(logo->height) + ")");
        // The name is copied out before reset() clears the logo that holds it.
        if (church::is_plain_file_name(logo->file)) loaded.dropped_file = logo->file;
        logo.reset();
    }
    return loaded;
}

DbResult<church::ChurchProfile> load_profile(Connection& conn) {
    auto loaded = ORLENTA_TRY(load_profile_for_update(conn));
    return std::move(loaded.profile);
}

AppResult<void> store_profile(Connection& conn, const church::ChurchProfile& profile) {
    // A profile that fails the check returns here, before anything is written, so the stored one
    // stays as it was.
    if (auto message = church::check_profile(profile)) return std::unexpected(AppError::message(*message));
    auto stored = put_setting(conn, kProfileKey, church::write_profile_json(profile));
    if (!stored) return std::unexpected(AppError::message(stored.error().message));
    return {};
}

}  // namespace orlenta::db::church_repo
