/*
 * Exports songs as OpenLyrics files, one per song, into a chosen folder. export_openlyrics_files
 * settles the ids, prepares the folder, then loads, builds and writes song by song; a song that
 * fails is noted in the report and the rest go on. write_new_file fills a temporary file first and
 * moves it to a free name without replacing anything. File names come from the title through
 * safe_file_base, with a number added when the name is taken.
 */
#include "services/song_export/openlyrics_export.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/file_paths.hpp"
#include "base/unicode_text.hpp"
#include "db/song_queries.hpp"
#include "db/song_repo.hpp"
#include "domain/openlyrics_writer.hpp"

namespace orlenta::song_export {
namespace {

// Counted in characters, not bytes, and without the number or extension added later.
constexpr std::size_t kMaxNameChars = 80;
constexpr std::string_view kTemporaryName = ".orlenta-export";

bool keeps_char(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    if (c == ' ' || c == '(' || c == ')' || c == '-' || c == '.' || c == '_') return true;
    // No number lies in U+00AA…U+00B1, so one check covers letters from U+00AA and numbers from U+00B2.
    return c >= 0xAA && text::is_alphanumeric(c);
}

// Characters that keeps_char rejects become '_': "..Luz/Paz?" turns into "..Luz_Paz_" and, once
// the outer dots are gone, "Luz_Paz_". A title made only of dots ends up empty and gets the name
// "cancion".
std::string safe_file_base(std::string_view title) {
    std::string safe;
    for (std::size_t pos = 0; pos < title.size();) {
        auto c = text::next_char(title, pos);
        if (keeps_char(c)) text::append_utf8(safe, c);
        else safe += '_';
    }
    auto trimmed = text::trim(safe);
    while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
    std::string base;
    std::size_t count = 0;
    // Steps by whole characters, so the cut cannot split a UTF-8 sequence.
    for (std::size_t pos = 0; pos < trimmed.size() && count < kMaxNameChars; ++count)
        text::append_utf8(base, text::next_char(trimmed, pos));
    return base.empty() ? "cancion" : base;
}

std::string system_error_text(int error) { return std::strerror(error); }

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        auto written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

AppResult<std::vector<std::int64_t>> all_song_ids(AppState& state) {
    return with_read_connection(state, [](db::Connection& conn) -> AppResult<std::vector<std::int64_t>> {
        auto ids = song_repo::list_song_ids_by_title(conn);
        if (!ids) return std::unexpected(AppError::message(ids.error().message));
        return std::move(*ids);
    });
}

AppResult<Song> load_song(AppState& state, std::int64_t id) {
    return with_read_connection(state, [id](db::Connection& conn) -> AppResult<Song> {
        auto song = song_repo::get_song(conn, id);
        if (!song) return std::unexpected(AppError::message(song.error().message));
        return std::move(*song);
    });
}

}  // namespace

void to_json(Json& json, const OpenLyricsExportReport& report) {
    json = Json::object();
    json["exported"] = report.exported;
    json["failed"] = report.failed;
    json["dir"] = report.dir;
}

namespace {

// "<base>.xml", or "<base> (n).xml" with the first n from 2 on that is not taken.
template <class Taken>
std::string free_file_name(std::string_view title, const Taken& taken) {
    auto base = safe_file_base(title);
    auto name = base + ".xml";
    // With "Gloria.xml" and "Gloria (2).xml" taken, the result is "Gloria (3).xml".
    for (int n = 2; taken(name); ++n) name = base + " (" + std::to_string(n) + ").xml";
    return name;
}

}  // namespace

// Only looks and reserves nothing, so the name can still be taken afterwards. symlink_status does
// not follow links, so a dangling link also counts as taken.
std::filesystem::path openlyrics_file_path(const std::filesystem::path& dir, std::string_view title) {
    return dir / free_file_name(title, [&](const std::string& name) {
               std::error_code ec;
               return std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec));
           });
}

std::expected<std::filesystem::path, std::string> write_new_file(const files::TargetFolder& folder, std::string_view title,
                                                                 std::string_view text) {
    auto temp = folder.create_temporary(kTemporaryName);
    if (!temp) return std::unexpected(temp.error().text);
    auto [fd, temp_name] = std::move(*temp);
    bool written = write_all(fd, text);
    // Saved at once, because close may change errno. It has a meaning only when the write failed.
    int write_error = errno;
    // close runs either way; its error counts only if the write itself went well, so the first
    // cause is the one reported.
    if (::close(fd) != 0 && written) {
        written = false;
        write_error = errno;
    }
    if (!written) {
        folder.remove(temp_name);
        return std::unexpected(system_error_text(write_error));
    }
    // Another writer may take the name between the look and the move: then try the next one.
    for (;;) {
        auto name = free_file_name(title, [&](const std::string& candidate) { return folder.holds(candidate); });
        auto moved = folder.move(temp_name, name, files::Replace::No);
        if (moved) return name;
        // After EEXIST the temporary file is kept for the next round's move; any other error
        // removes it and ends the loop.
        if (moved.error().error != EEXIST) {
            folder.remove(temp_name);
            return std::unexpected(moved.error().text);
        }
    }
}

AppResult<OpenLyricsExportReport> export_openlyrics_files(AppState& state, std::optional<std::vector<std::int64_t>> ids,
                                                          const std::string& dir, const files::ProtectedFolders& keep_out,
                                                          const ExportProgress& on_progress) {
    // No list means every song; an empty list means none, and then nothing is written and no
    // progress is reported.
    if (!ids) {
        auto all = all_song_ids(state);
        if (!all) return std::unexpected(all.error());
        ids = std::move(*all);
    }
    std::error_code ec;
    // Comes before the claim, whose path lies in this folder. A folder that already exists is no
    // error.
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(AppError::message(ec.message()));
    // Clears what a killed export left in this folder; a second export into it waits.
    files::TemporaryClaim claim(std::filesystem::path(dir) / kTemporaryName);
    // Every file goes through the folder as checked now, after the wait for another export.
    auto folder = files::TargetFolder::open(dir, keep_out, dir);
    if (!folder) return std::unexpected(AppError::message(folder.error().text));
    OpenLyricsExportReport report;
    report.dir = dir;
    const auto total = ids->size();
    for (std::size_t j = 1; j <= total; ++j) {
        auto id = (*ids)[j - 1];
        // Without a loaded song there is no title to show, so this failure is listed by id; a
        // failed write is listed by title.
        if (auto song = load_song(state, id); !song) {
            report.failed.push_back("#" + std::to_string(id) + ": " + display_app_error(song.error()));
        } else if (auto written = write_new_file(*folder, song->title, openlyrics::build_openlyrics_xml(*song)); !written) {
            report.failed.push_back(song->title + ": " + written.error());
        } else {
            ++report.exported;
        }
        // Counts songs handled, failed ones included. The test on total adds a last call when the
        // count is not a multiple of kExportProgressEvery.
        if (on_progress && (j % kExportProgressEvery == 0 || j == total)) on_progress(j, total);
    }
    return report;
}

}  // namespace orlenta::song_export
