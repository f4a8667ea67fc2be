#pragma once
// Songs of the library written out as OpenLyrics files, one per song, into a chosen folder.
// The library lock is held only to read the id list and to load one song at a time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/target_folder.hpp"
#include "core/app_state.hpp"

namespace orlenta::song_export {

inline constexpr std::size_t kExportProgressEvery = 25;

struct OpenLyricsExportReport {
    std::uint64_t exported = 0;
    std::vector<std::string> failed;  // "#id: error" or "title: error", in song order
    std::string dir;
};
void to_json(Json& json, const OpenLyricsExportReport& report);

using ExportProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// `ids` none: every song, titles ascending. Fails only when the list or the folder cannot be had;
// a folder inside `keep_out` is refused, and each file is checked again before it takes its name.
AppResult<OpenLyricsExportReport> export_openlyrics_files(AppState& state, std::optional<std::vector<std::int64_t>> ids,
                                                          const std::string& dir, const files::ProtectedFolders& keep_out,
                                                          const ExportProgress& on_progress = {});

// A free "<title>.xml" in `dir`, or "<title> (n).xml": the title with unsafe characters made
// "_", at most 80 characters, "cancion" when nothing is left.
std::filesystem::path openlyrics_file_path(const std::filesystem::path& dir, std::string_view title);

// Writes under a temporary name and moves it to a free name, so no half-written file ever
// carries a song's name and no existing file is replaced. Gives the file name used.
std::expected<std::filesystem::path, std::string> write_new_file(const files::TargetFolder& folder, std::string_view title,
                                                                 std::string_view text);

}  // namespace orlenta::song_export
