#pragma once
// The church profile in the settings table. Callers hold the connection's lock.
#include <optional>
#include <string>

#include "base/app_error.hpp"
#include "db/sqlite.hpp"
#include "domain/church_profile.hpp"

namespace orlenta::db::church_repo {

// The stored profile; the default one when nothing usable is stored. A stored logo that could
// never have been imported (a name that is no plain file name, a zero or oversized side) reads
// as no logo, with a warning.
DbResult<church::ChurchProfile> load_profile(Connection& conn);

// The same, for a caller about to store the next profile: it also names the file of a stored
// logo that was dropped, when that name is a plain one, so the file can go once nothing names it.
struct LoadedProfile {
    church::ChurchProfile profile;
    std::optional<std::string> dropped_file;
};
DbResult<LoadedProfile> load_profile_for_update(Connection& conn);

// Checks the profile and replaces the stored one; the check's message or the database's text.
AppResult<void> store_profile(Connection& conn, const church::ChurchProfile& profile);

}  // namespace orlenta::db::church_repo
