#pragma once
// Upkeep of the media library that boot runs once the database is open.
#include <filesystem>

#include "db/sqlite.hpp"

namespace orlenta::media_files {

// Takes the main connection and always hands it back; its own failures stay inside.
// For now it only makes sure the media folder exists.
db::Connection run_media_upkeep(db::Connection connection, const std::filesystem::path& media_dir);

}  // namespace orlenta::media_files
