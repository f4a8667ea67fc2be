#include "base/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace orlenta {
namespace {

// What a name other than this user's own regular file is, in the words of the notice.
std::string not_own_file(const struct stat& seen) {
    if (S_ISLNK(seen.st_mode)) return "es un enlace";
    if (S_ISDIR(seen.st_mode)) return "es una carpeta";
    if (!S_ISREG(seen.st_mode)) return "no es un archivo común";
    if (seen.st_uid != ::geteuid()) return "pertenece a otro usuario";
    return {};
}

bool locking_unsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

}  // namespace

std::expected<FileLock, FileLock::Refusal> FileLock::acquire(const std::filesystem::path& file,
                                                             std::chrono::milliseconds wait) {
    // Close-on-exec: a copy the program starts must not inherit the lock. No link is followed (a
    // dangling one would have the file made wherever it points), and a FIFO must not block.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        int error = errno;
        struct stat seen{};
        if (::lstat(file.c_str(), &seen) == 0)
            if (auto what = not_own_file(seen); !what.empty()) return std::unexpected(Refusal{Failure::NotOwnFile, what});
        return std::unexpected(Refusal{Failure::Error, std::strerror(error)});
    }
    // Someone else's file that anyone may write still opens; the opened file is what counts.
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || !not_own_file(opened).empty()) {
        std::string what = not_own_file(opened);
        ::close(fd);
        return std::unexpected(Refusal{Failure::NotOwnFile, what.empty() ? "no se puede examinar" : what});
    }
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
        int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            if (error == EWOULDBLOCK) return std::unexpected(Refusal{Failure::Busy, {}});
            auto kind = locking_unsupported(error) ? Failure::Unsupported : Failure::Error;
            return std::unexpected(Refusal{kind, std::strerror(error)});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace orlenta
