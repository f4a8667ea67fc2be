/*
 * Lists regular files below a folder by recursion. One Walk passes through all levels and holds
 * the caller's output list, the folders already entered and the folder that links must not leave.
 * Each entry is judged by what it leads to, then links are checked separately against that limit.
 */
#include "services/backup_files.hpp"

#include <sys/stat.h>

#include <set>
#include <system_error>
#include <utility>

#include "base/file_paths.hpp"

namespace orlenta::backup {
namespace fs = std::filesystem;
namespace {

using FolderId = std::pair<dev_t, ino_t>;

BackupError io_error(const std::error_code& ec) { return {BackupError::Kind::Io, ec.message()}; }

struct Walk {
    std::vector<fs::path>& files;
    std::set<FolderId> seen;
    const fs::path& stay_within;
};

// A link is followed only while it leads to a place inside `stay_within` (when one is set).
bool may_follow(const fs::path& path, const Walk& walk) {
    if (walk.stay_within.empty()) return true;
    struct stat st {};
    // lstat describes the link itself, while the stat calls in walk_folder describe its target.
    if (::lstat(path.c_str(), &st) != 0) return false;
    return !S_ISLNK(st.st_mode) || files::lies_inside(path, walk.stay_within);
}

std::expected<void, BackupError> walk_folder(const fs::path& folder, Walk& walk) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    // Device and inode name a folder whatever path led to it. The pair is stored before going
    // down, so a link to a parent is caught too.
    if (!walk.seen.insert({st.st_dev, st.st_ino}).second) return {};  // a link back into the walk
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(io_error(ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        struct stat entry {};
        if (::stat(path.c_str(), &entry) != 0 || !may_follow(path, walk)) continue;
        if (S_ISDIR(entry.st_mode)) {
            if (auto inner = walk_folder(path, walk); !inner) return inner;
        } else if (S_ISREG(entry.st_mode)) {
            walk.files.push_back(path);
        }
    }
    // A failed increment turns the iterator into the end iterator, so the loop just stops and the
    // error is seen only here.
    if (ec) return std::unexpected(io_error(ec));
    return {};
}

}  // namespace

std::expected<void, BackupError> collect_files(const fs::path& folder, std::vector<fs::path>& files,
                                               const fs::path& stay_within) {
    Walk walk{files, {}, stay_within};
    if (!stay_within.empty() && !files::lies_inside(folder, stay_within)) return {};
    return walk_folder(folder, walk);
}

}  // namespace orlenta::backup
