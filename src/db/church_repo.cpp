#include "db/church_repo.hpp"

#include "base/log.hpp"
#include "db/settings.hpp"

namespace orlenta::db::church_repo {
namespace {

constexpr const char* kProfileKey = "church_profile";

}  // namespace

DbResult<church::ChurchProfile> load_profile(Connection& conn) {
    auto stored = ORLENTA_TRY(get_setting(conn, kProfileKey));
    if (!stored) return church::default_profile();
    auto profile = church::read_stored_profile(*stored);
    if (!profile) return church::default_profile();
    if (profile->logo && !church::logo_is_usable(*profile->logo)) {
        log::warn("orlenta_lib::commands::church", "logo guardado no utilizable: «" + profile->logo->file + "» (" +
                                                       std::to_string(profile->logo->width) + "×" +
                                                       std::to_string(profile->logo->height) + ")");
        profile->logo.reset();
    }
    return std::move(*profile);
}

AppResult<void> store_profile(Connection& conn, const church::ChurchProfile& profile) {
    if (auto message = church::check_profile(profile)) return std::unexpected(AppError::message(*message));
    auto stored = put_setting(conn, kProfileKey, church::write_profile_json(profile));
    if (!stored) return std::unexpected(AppError::message(stored.error().message));
    return {};
}

}  // namespace orlenta::db::church_repo
