#include "services/backup_files.hpp"

#include <sys/stat.h>

#include <set>
#include <system_error>
#include <utility>

namespace orlenta::backup {
namespace fs = std::filesystem;
namespace {

using FolderId = std::pair<dev_t, ino_t>;

BackupError io_error(const std::error_code& ec) { return {BackupError::Kind::Io, ec.message()}; }

std::expected<void, BackupError> walk(const fs::path& folder, std::vector<fs::path>& files, std::set<FolderId>& seen) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    if (!seen.insert({st.st_dev, st.st_ino}).second) return {};  // a link back into the walk
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(io_error(ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        struct stat entry {};
        if (::stat(path.c_str(), &entry) != 0) continue;
        if (S_ISDIR(entry.st_mode)) {
            if (auto inner = walk(path, files, seen); !inner) return inner;
        } else if (S_ISREG(entry.st_mode)) {
            files.push_back(path);
        }
    }
    if (ec) return std::unexpected(io_error(ec));
    return {};
}

}  // namespace

std::expected<void, BackupError> collect_files(const fs::path& folder, std::vector<fs::path>& files) {
    std::set<FolderId> seen;
    return walk(folder, files, seen);
}

}  // namespace orlenta::backup
