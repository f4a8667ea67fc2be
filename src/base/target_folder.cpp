#include "base/target_folder.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace orlenta::files {
namespace fs = std::filesystem;
namespace {

// Deeper than any real folder tree ("../" repeated stays within a path's length limit); a walk
// that goes on longer is not trusted.
constexpr int kMaxDepth = 1000;

std::string system_text(int err) { return std::error_code(err, std::generic_category()).message(); }
FolderFailure system_failure(int err) { return {err, system_text(err)}; }

std::optional<FolderIdentity> folder_identity(const fs::path& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return FolderIdentity{st.st_dev, st.st_ino};
}

std::optional<FolderIdentity> identity_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FolderIdentity{st.st_dev, st.st_ino};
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

ProtectedIdentities identities_of(const ProtectedFolders& keep_out) {
    return {folder_identity(keep_out.data), folder_identity(keep_out.logs), folder_identity("/")};
}

// Walks up from the folder through "..", "../..", and so on, each resolved from the open folder
// as the system sees it: ".." of a mount's root is the parent of the place it is mounted on. The
// walk ends at the root; a folder mounted on its own child is its own parent without being it.
std::optional<std::string> refusal_for(int folder_fd, const ProtectedIdentities& ids, const fs::path& target) {
    std::string up = ".";
    std::optional<FolderIdentity> previous;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        struct stat st {};
        if (::fstatat(folder_fd, up.c_str(), &st, 0) != 0) break;
        FolderIdentity here{st.st_dev, st.st_ino};
        if (here == ids.data) return data_folder_refusal(target);
        if (here == ids.logs) return log_folder_refusal(target);
        if (ids.root ? here == ids.root : here == previous) return std::nullopt;
        previous = here;
        up = depth == 0 ? ".." : up + "/..";
    }
    return unchecked_refusal(target);
}

}  // namespace

std::string data_folder_refusal(const fs::path& target) {
    return "No se puede escribir dentro de la carpeta de datos de Orlenta: " + target.string();
}

std::string log_folder_refusal(const fs::path& target) {
    return "No se puede escribir dentro de la carpeta de registros de Orlenta: " + target.string();
}

std::optional<std::string> refusal_for_folder(int folder_fd, const ProtectedFolders& keep_out, const fs::path& target) {
    return refusal_for(folder_fd, identities_of(keep_out), target);
}

TargetFolder::TargetFolder(int fd, ProtectedIdentities keep_out, fs::path target)
    : fd_(fd), keep_out_(keep_out), target_(std::move(target)) {}

std::expected<TargetFolder, FolderFailure> TargetFolder::open(const fs::path& folder, const ProtectedFolders& keep_out,
                                                              const fs::path& target) {
    int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(system_failure(errno));
    TargetFolder out(fd, identities_of(keep_out), target);
    if (auto refused = refusal_for(fd, out.keep_out_, target)) return std::unexpected(FolderFailure{0, *refused});
    // The descriptor's entry under /proc leads to this very folder, whatever its path becomes.
    fs::path through_fd = "/proc/self/fd/" + std::to_string(fd);
    struct stat st {};
    bool usable = ::stat(through_fd.c_str(), &st) == 0 && identity_of(fd) == FolderIdentity{st.st_dev, st.st_ino};
    out.path_ = usable ? through_fd : folder;
    return out;
}

TargetFolder::TargetFolder(TargetFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      keep_out_(other.keep_out_),
      target_(std::move(other.target_)),
      path_(std::move(other.path_)) {}

TargetFolder& TargetFolder::operator=(TargetFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        keep_out_ = other.keep_out_;
        target_ = std::move(other.target_);
        path_ = std::move(other.path_);
    }
    return *this;
}

TargetFolder::~TargetFolder() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<void, FolderFailure> TargetFolder::move(std::string_view from, std::string_view to, Replace replace) const {
    if (auto refused = refusal_for(fd_, keep_out_, target_)) return std::unexpected(FolderFailure{0, *refused});
    std::string source(from), destination(to);
    int err = 0;
    if (replace == Replace::Yes) err = ::renameat(fd_, source.c_str(), fd_, destination.c_str()) == 0 ? 0 : errno;
    else err = move_without_replacing(fd_, source.c_str(), destination.c_str());
    if (err != 0) return std::unexpected(system_failure(err));
    return {};
}

bool TargetFolder::holds(std::string_view name) const {
    struct stat st {};
    return ::fstatat(fd_, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::expected<std::pair<int, std::string>, FolderFailure> TargetFolder::create_temporary(std::string_view prefix) const {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0;; ++attempt) {
        unsigned char random[6];
        ::arc4random_buf(random, sizeof random);  // one system call for the six letters
        std::string name = std::string(prefix) + ".";
        for (unsigned char r : random) name += kLetters[r % kLetters.size()];
        int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return std::pair{fd, std::move(name)};
        if (errno != EEXIST || attempt == 100) return std::unexpected(system_failure(errno));
    }
}

void TargetFolder::remove(std::string_view name) const { ::unlinkat(fd_, std::string(name).c_str(), 0); }

}  // namespace orlenta::files
