#include "base/target_folder.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace orlenta::files {
namespace fs = std::filesystem;
namespace {

// Deeper than any real folder tree; a walk that goes on longer is not trusted.
constexpr int kMaxDepth = 4096;

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

std::string system_text(int err) { return std::error_code(err, std::generic_category()).message(); }
FolderFailure system_failure(int err) { return {err, system_text(err)}; }

std::optional<Identity> folder_identity(const fs::path& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

std::optional<Identity> identity_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

std::string unchecked_refusal(const fs::path& target) {
    return "No se pudo comprobar dónde queda la ruta elegida: " + target.string();
}

// Moves without replacing: atomically where the file system can, else by a hard link, else by
// a rename after looking.
int move_without_replacing(int fd, const char* from, const char* to) {
    if (::renameat2(fd, from, fd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(fd, from, fd, to, 0) == 0) {
        ::unlinkat(fd, from, 0);
        return 0;
    }
    if (errno == EEXIST) return errno;
    struct stat st {};
    if (::fstatat(fd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(fd, from, fd, to) == 0 ? 0 : errno;
}

}  // namespace

std::string data_folder_refusal(const fs::path& target) {
    return "No se puede escribir dentro de la carpeta de datos de Orlenta: " + target.string();
}

std::string log_folder_refusal(const fs::path& target) {
    return "No se puede escribir dentro de la carpeta de registros de Orlenta: " + target.string();
}

std::optional<std::string> refusal_for_folder(int folder_fd, const ProtectedFolders& keep_out, const fs::path& target) {
    auto data = folder_identity(keep_out.data);
    auto logs = folder_identity(keep_out.logs);
    Fd current(::openat(folder_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) return unchecked_refusal(target);
    auto here = identity_of(current.get());
    for (int depth = 0; here && depth < kMaxDepth; ++depth) {
        if (here == data) return data_folder_refusal(target);
        if (here == logs) return log_folder_refusal(target);
        // ".." of a mount's root is the parent of the place it is mounted on.
        Fd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (parent.get() < 0) break;
        auto up = identity_of(parent.get());
        if (up == here) return std::nullopt;  // the root is its own parent
        current.reset(parent.release());
        here = up;
    }
    return unchecked_refusal(target);
}

TargetFolder::TargetFolder(int fd, ProtectedFolders keep_out, fs::path target)
    : fd_(fd), keep_out_(std::move(keep_out)), target_(std::move(target)) {}

std::expected<TargetFolder, FolderFailure> TargetFolder::open(const fs::path& folder, const ProtectedFolders& keep_out,
                                                              const fs::path& target) {
    int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(system_failure(errno));
    TargetFolder out(fd, keep_out, target);
    if (auto refused = refusal_for_folder(fd, keep_out, target)) return std::unexpected(FolderFailure{0, *refused});
    // The descriptor's entry under /proc leads to this very folder, whatever its path becomes.
    fs::path through_fd = "/proc/self/fd/" + std::to_string(fd);
    struct stat st {};
    bool usable = ::stat(through_fd.c_str(), &st) == 0 && identity_of(fd) == Identity{st.st_dev, st.st_ino};
    out.path_ = usable ? through_fd : folder;
    return out;
}

TargetFolder::TargetFolder(TargetFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      keep_out_(std::move(other.keep_out_)),
      target_(std::move(other.target_)),
      path_(std::move(other.path_)) {}

TargetFolder& TargetFolder::operator=(TargetFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        keep_out_ = std::move(other.keep_out_);
        target_ = std::move(other.target_);
        path_ = std::move(other.path_);
    }
    return *this;
}

TargetFolder::~TargetFolder() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<void, FolderFailure> TargetFolder::move(std::string_view from, std::string_view to, Replace replace) const {
    if (auto refused = refusal_for_folder(fd_, keep_out_, target_)) return std::unexpected(FolderFailure{0, *refused});
    std::string source(from), destination(to);
    int err = 0;
    if (replace == Replace::Yes) err = ::renameat(fd_, source.c_str(), fd_, destination.c_str()) == 0 ? 0 : errno;
    else err = move_without_replacing(fd_, source.c_str(), destination.c_str());
    if (err != 0) return std::unexpected(system_failure(err));
    return {};
}

void TargetFolder::remove(std::string_view name) const { ::unlinkat(fd_, std::string(name).c_str(), 0); }

}  // namespace orlenta::files
