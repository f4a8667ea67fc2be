/*
 * Vets paths given from outside before they are written or read, and keeps writers in this process
 * off each other's temporary files. Write targets are compared with the protected folders by
 * resolved name, then through a descriptor of the nearest existing folder. Reads open first and
 * inspect the descriptor, so the file examined is the file handed over. Claims on temporary names
 * share one set behind a mutex and a condition variable.
 */
#include "base/file_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>

#include "base/target_folder.hpp"

namespace orlenta::files {
namespace fs = std::filesystem;
namespace {

std::string system_text(int err) { return std::error_code(err, std::generic_category()).message(); }

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "<name>.XXXXXX", the name mkstemp makes from "<name>.XXXXXX".
bool is_temporary_of(const std::string& entry, const std::string& name) {
    constexpr std::size_t kRandomChars = 6;
    // For "a.zip" a match has exactly 5 + 1 + 6 = 12 characters, such as "a.zip.Ab3xY9".
    if (entry.size() != name.size() + 1 + kRandomChars || !entry.starts_with(name) || entry[name.size()] != '.')
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(name.size() + 1), entry.end(), is_alnum);
}

std::mutex g_claims_mutex;
std::condition_variable g_claims_changed;
std::set<fs::path> g_claims;

}  // namespace

bool lies_inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return true;
    fs::path root = fs::weakly_canonical(folder, ec);
    if (ec) return true;
    // Whole components are compared, so /data/library is not inside /data/lib although the text
    // begins the same.
    auto [end, rest] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    // weakly_canonical keeps a trailing separator as an empty last component.
    return end == root.end() || (std::next(end) == root.end() && end->empty());
}

std::expected<void, std::string> check_write_target(const fs::path& target, const fs::path& data_dir,
                                                    const fs::path& log_dir) {
    if (!target.is_absolute()) return std::unexpected("La ruta elegida no es absoluta: " + target.string());
    if (lies_inside(target, data_dir)) return std::unexpected(data_folder_refusal(target));
    if (lies_inside(target, log_dir)) return std::unexpected(log_folder_refusal(target));
    // By identity too: the nearest folder that exists on the way to the target, and its parents.
    for (fs::path folder = target;; folder = folder.parent_path()) {
        int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // A target that is missing or is a file fails O_DIRECTORY, and the walk goes up one level.
        // The root is its own parent, which ends the loop.
        if (fd < 0 && folder != folder.parent_path()) continue;
        if (fd < 0) return {};
        auto refused = refusal_for_folder(fd, {data_dir, log_dir}, target);
        ::close(fd);
        if (refused) return std::unexpected(*refused);
        return {};
    }
}

std::expected<void, std::string> ensure_private_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
    // create_directories leaves an existing folder's mode alone and the umask affects new ones, so
    // the mode is set explicitly.
    if (::chmod(folder.c_str(), 0700) != 0) return std::unexpected(system_text(errno));
    return {};
}

bool is_special_file(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::expected<int, std::string> open_regular_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected(system_text(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may overwrite errno.
        int err = errno;
        ::close(fd);
        return std::unexpected(system_text(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(std::string(kNotRegularText));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller owns the descriptor and must close it.
    return fd;
}

void remove_stale_temporaries(const fs::path& temp) {
    std::error_code ec;
    fs::remove(temp, ec);
    std::string name = temp.filename().string();
    fs::path folder = temp.parent_path().empty() ? fs::path(".") : temp.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temporary_of(it->path().filename().string(), name)) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

TemporaryClaim::TemporaryClaim(fs::path temp) : temp_(std::move(temp)) {
    std::unique_lock lock(g_claims_mutex);
    g_claims_changed.wait(lock, [&] { return !g_claims.contains(temp_); });
    g_claims.insert(temp_);
    // The name is already in the set, so the folder can be scanned without making claims on other
    // names wait.
    lock.unlock();
    remove_stale_temporaries(temp_);
}

TemporaryClaim::~TemporaryClaim() {
    {
        std::lock_guard lock(g_claims_mutex);
        g_claims.erase(temp_);
    }
    // Waiters for different names share this condition variable; waking just one could pick a
    // waiter for another name and leave the right one asleep.
    g_claims_changed.notify_all();
}

}  // namespace orlenta::files
