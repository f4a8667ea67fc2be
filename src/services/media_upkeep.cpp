/*
 * Brings the media table and the media folder back into agreement, in three passes that
 * run_media_upkeep calls in a fixed order. Rows whose files aren't where they say are first
 * pointed at files of the same name in the folder; rows without a hash are then hashed, and images
 * among them get a thumbnail; last, if a time limit is given, old files that no row names are
 * deleted. The order matters: hashing opens only files found at their row's path, and deletion
 * reads the names again after the other passes have written theirs.
 */
#include "services/media_upkeep.hpp"

#include <sys/stat.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/uuid.hpp"
#include "domain/media.hpp"
#include "services/media_files.hpp"

namespace orlenta::media_files {
namespace fs = std::filesystem;
namespace {

constexpr const char* kAllPaths = "SELECT id, path, thumb_path FROM media";
// A NULL parameter keeps the column's present value, so one statement serves a new path, a new
// thumbnail or both.
constexpr const char* kRepoint =
    "UPDATE media SET path = coalesce(?2, path), thumb_path = coalesce(?3, thumb_path) WHERE id = ?1";
constexpr const char* kUnhashed = "SELECT id, kind, path, thumb_path FROM media WHERE content_hash IS NULL";
constexpr const char* kStoreHash =
    "UPDATE media SET content_hash = ?2, size_bytes = ?3, width = ?4, height = ?5, thumb_path = ?6 WHERE id = ?1";

struct PathRow {
    std::int64_t id;
    std::string path;
    std::optional<std::string> thumb_path;
};

struct UnhashedRow {
    std::int64_t id;
    std::string kind;
    std::string path;
    std::optional<std::string> thumb_path;
};

// A regular file, not followed through a link.
bool regular_entry(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

// Whether the stored file is where the row says. A path outside the folder is never asked
// about: it counts as missing, so a moved library finds its files by name.
bool present(const std::string& stored, const fs::path& folder) {
    fs::path path(stored);
    return is_store_entry(path, folder) && regular_entry(path);
}

// The text after the last "/" or "\".
std::string last_piece(const std::string& stored) {
    auto cut = stored.find_last_of("/\\");
    return cut == std::string::npos ? stored : stored.substr(cut + 1);
}

// Looks for the stored file's name directly in the folder: "/old/a.png" with folder "/new" gives
// "/new/a.png" if a regular file is there, and nothing otherwise.
std::optional<std::string> found_in(const std::string& stored, const fs::path& folder) {
    auto piece = last_piece(stored);
    if (piece.empty() || piece == "." || piece == "..") return std::nullopt;
    auto candidate = folder / piece;
    if (!is_store_entry(candidate, folder) || !regular_entry(candidate)) return std::nullopt;
    return media::path_text(candidate);
}

// Reads all rows before returning, so callers can update media without a SELECT still stepping
// over it. No value means the query failed, while an empty vector means no rows matched;
// remove_orphans depends on that difference.
template <class Row, class Read>
std::optional<std::vector<Row>> collect(db::Connection& conn, const char* sql, Read&& read) {
    auto stmt = conn.prepare(sql);
    if (!stmt) return std::nullopt;
    std::vector<Row> rows;
    while (true) {
        auto step = stmt->step();
        if (!step) return std::nullopt;
        if (!*step) return rows;
        rows.push_back(read(*stmt));
    }
}

// The number of rows left pointing outside the media folder.
std::size_t repoint_paths(db::Connection& conn, const fs::path& media_dir) {
    auto rows = collect<PathRow>(conn, kAllPaths, [](const db::Statement& s) {
        return PathRow{s.int64(0), s.text(1), s.opt_text(2)};
    });
    if (!rows) return 0;
    auto thumbs = media_dir / "thumbs";
    std::size_t outside = 0;
    for (const auto& row : *rows) {
        std::optional<std::string> path, thumb;
        if (!present(row.path, media_dir)) path = found_in(row.path, media_dir);
        if (row.thumb_path && !present(*row.thumb_path, thumbs)) thumb = found_in(*row.thumb_path, thumbs);
        if (path && *path == row.path) path.reset();
        if (thumb && thumb == row.thumb_path) thumb.reset();
        // Only the media path counts here, not the thumbnail's. A row whose path lies inside the
        // folder but whose file is gone isn't counted.
        if (!path && !is_store_entry(fs::path(row.path), media_dir)) ++outside;
        if (!path && !thumb) continue;
        auto stmt = conn.prepare(kRepoint);
        if (!stmt) return outside;
        // The low byte of an SQLite error code is its primary code: a unique clash can arrive as
        // 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. Other failures end the pass with the
        // count so far.
        auto done = stmt->bind(1, row.id).bind(2, path).bind(3, thumb).run();
        // Two rows naming the same file clash on the unique path: only that row is skipped, or
        // it would hold back every row after it at every start.
        if (!done && (done.error().code & 0xff) != SQLITE_CONSTRAINT) return outside;
    }
    return outside;
}

void hash_unhashed(db::Connection& conn, const fs::path& media_dir) {
    auto rows = collect<UnhashedRow>(conn, kUnhashed, [](const db::Statement& s) {
        return UnhashedRow{s.int64(0), s.text(1), s.text(2), s.opt_text(3)};
    });
    if (!rows) return;
    auto thumbs = media_dir / "thumbs";
    for (const auto& row : *rows) {
        // Stored paths outside the media folder are never opened.
        if (!present(row.path, media_dir)) continue;
        auto hashed = hash_file(row.path);
        // The row keeps its NULL hash, so the next run selects it again.
        if (!hashed) continue;
        std::optional<std::int64_t> width, height;
        // kStoreHash overwrites thumb_path without coalesce, so the old value is carried along
        // unless a new thumbnail was written.
        std::optional<std::string> thumb = row.thumb_path;
        if (row.kind == "image") {
            std::error_code ec;
            fs::create_directories(thumbs, ec);
            if (!ec) {
                auto target = thumbs / (new_uuid_v4() + ".jpg");
                auto made = make_thumbnail(row.path, target);
                if (made) {
                    width = made->width;
                    height = made->height;
                    if (made->thumbnail_written) thumb = media::path_text(target);
                } else {
                    // Clears what the failed attempt may have left. The hash is still stored
                    // below, with width and height NULL, and a row with a hash isn't selected
                    // again.
                    fs::remove(target, ec);
                }
            }
        }
        auto stmt = conn.prepare(kStoreHash);
        if (!stmt) return;
        stmt->bind(1, row.id).bind(2, hashed->content_hash).bind(3, static_cast<std::int64_t>(hashed->size_bytes));
        stmt->bind(4, width).bind(5, height).bind(6, thumb);
        if (!stmt->run()) return;
    }
}

// A name this program gives a copy ("<uuid>.<media extension>") or a thumbnail ("<uuid>.jpg",
// and "<uuid>.jpg.part" while it is written).
bool program_name(const std::string& name, bool thumbnail) {
    // The length test has to come first, as name[36] and substr(37) rely on it: the UUID fills
    // indexes 0 to 35, the dot is at 36 and the extension starts at 37.
    if (name.size() < 37 || name[36] != '.' || !is_uuid_v4_text(std::string_view(name).substr(0, 36))) return false;
    auto extension = name.substr(37);
    if (thumbnail) return extension == "jpg" || extension == "jpg.part";
    return media::media_kind_for_path(name) && extension == media::lower_extension(name);
}

// Both times have to lie before the limit. A copy whose modification time was set back to last
// year still has a recent ctime, so it is kept. A link, or a file lstat can't read, also gives
// false and stays.
bool changed_before(const fs::path& path, std::chrono::system_clock::time_point limit) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    auto at = [](const timespec& t) {
        return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
    };
    return at(info.st_mtim) < limit && at(info.st_ctim) < limit;
}

// Looks at the folder's own entries and not into subfolders, so thumbs needs its own call. A
// folder that can't be opened gives 0. A failed deletion reports to a separate error code, because
// an error in ec would end the loop.
std::size_t remove_unnamed(const fs::path& folder, const std::set<std::string>& named, bool thumbnails,
                           std::chrono::system_clock::time_point limit) {
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        if (!program_name(name, thumbnails) || named.contains(name) || !changed_before(it->path(), limit)) continue;
        std::error_code removal;
        if (fs::remove(it->path(), removal)) ++removed;
    }
    return removed;
}

// Every last piece that any row names, wherever its path points: such a file is never taken.
std::size_t remove_orphans(db::Connection& conn, const fs::path& media_dir, std::chrono::system_clock::time_point limit) {
    auto rows = collect<PathRow>(conn, kAllPaths, [](const db::Statement& s) {
        return PathRow{s.int64(0), s.text(1), s.opt_text(2)};
    });
    // Stopping here matters: with an empty set of names, every old file with a program name would
    // look like an orphan and be deleted.
    if (!rows) return 0;
    std::set<std::string> named;
    for (const auto& row : *rows) {
        named.insert(last_piece(row.path));
        if (row.thumb_path) named.insert(last_piece(*row.thumb_path));
    }
    return remove_unnamed(media_dir, named, false, limit) + remove_unnamed(media_dir / "thumbs", named, true, limit);
}

}  // namespace

// Holds the connection while the passes run and hands it back on both return paths. Without
// orphans_before the deleting pass is skipped.
db::Connection run_media_upkeep(db::Connection connection, const fs::path& media_dir,
                                std::optional<std::chrono::system_clock::time_point> orphans_before) {
    if (auto outside = repoint_paths(connection, media_dir))
        log::warn("orlenta_lib::media", std::to_string(outside) +
                                            " medios guardan una ruta fuera de la carpeta de medios; no se tocan");
    hash_unhashed(connection, media_dir);
    if (!orphans_before) return connection;
    if (auto removed = remove_orphans(connection, media_dir, *orphans_before))
        log::info("orlenta_lib::media", std::to_string(removed) + " archivos de medios que ninguna fila nombra, borrados");
    return connection;
}

}  // namespace orlenta::media_files
