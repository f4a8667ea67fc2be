#pragma once
// Repairs of the media rows that boot runs once the database is open, before any command can
// reach it: rows whose files moved with the data folder are re-pointed into this media store,
// and rows stored before content hashes existed get hash, size, dimensions and a thumbnail.
#include <chrono>
#include <filesystem>
#include <optional>

#include "db/sqlite.hpp"

namespace orlenta::media_files {

// Takes the main connection and always hands it back; what it cannot repair waits for the next
// start. Only entries directly inside the media folder (and its "thumbs") are ever looked at:
// a stored path pointing elsewhere is matched by its last piece or left alone.
//
// Last, it removes the files an import cut short leaves: copies and thumbnails under names this
// program gives (a UUID and a media extension in the media folder; a UUID and ".jpg", or a
// thumbnail's ".jpg.part", in "thumbs") that no row names. Only files last changed before
// `orphans_before` go, so the fresh copy of an import that runs meanwhile is never taken; without
// it nothing goes.
db::Connection run_media_upkeep(db::Connection connection, const std::filesystem::path& media_dir,
                                std::optional<std::chrono::system_clock::time_point> orphans_before);

}  // namespace orlenta::media_files
