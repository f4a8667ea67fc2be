#pragma once
// Where a chosen file may be written, judged by what a folder is rather than by its name: a
// second mount of the data folder, or a link swapped in after the check, has another name but
// the same device and inode.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orlenta::files {

// The program's own folders, which no export may write into.
struct ProtectedFolders {
    std::filesystem::path data;
    std::filesystem::path logs;
};

// The refusals for a target in the data folder or in the log folder, naming it as given.
std::string data_folder_refusal(const std::filesystem::path& target);
std::string log_folder_refusal(const std::filesystem::path& target);

// The refusal for a target in one of those folders, or for a folder whose place cannot be
// checked, naming the target as given; none when the folder open at `folder_fd` lies outside
// both. Walks up through ".." as the system sees it, so mounts and links are crossed as a
// write would cross them.
std::optional<std::string> refusal_for_folder(int folder_fd, const ProtectedFolders& keep_out,
                                              const std::filesystem::path& target);

// A folder as the system knows it, whatever name leads to it.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The protected folders' identities, taken once when a target folder is opened (a folder that
// does not exist has none), and the root's, where a walk up ends.
struct ProtectedIdentities {
    std::optional<FolderIdentity> data;
    std::optional<FolderIdentity> logs;
    std::optional<FolderIdentity> root;
};

enum class Replace { Yes, No };

// Why a target folder could not be used: `error` 0 when it was refused (`text` says why), else
// the system's error number and its text.
struct FolderFailure {
    int error = 0;
    std::string text;
};

// The folder a writer puts its result in, held open from its check to the final rename: a path
// swapped for a link meanwhile cannot lead the write anywhere else.
class TargetFolder {
public:
    // Opens `folder` (links followed, as a write through that path would) and checks it.
    // `target` names the refusal.
    static std::expected<TargetFolder, FolderFailure> open(const std::filesystem::path& folder,
                                                         const ProtectedFolders& keep_out,
                                                         const std::filesystem::path& target);
    TargetFolder(TargetFolder&& other) noexcept;
    TargetFolder& operator=(TargetFolder&& other) noexcept;
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;
    ~TargetFolder();

    // A path that leads into the open folder even after its own path changes, for libraries
    // that only take paths; the folder's path when the system offers no such path.
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path path_of(std::string_view name) const { return path_ / name; }

    // Checks the open folder again (it may have been moved since), then renames `from` to `to`,
    // both names inside it.
    std::expected<void, FolderFailure> move(std::string_view from, std::string_view to, Replace replace) const;
    // Whether the open folder holds an entry of that name (a link counts as itself).
    bool holds(std::string_view name) const;
    // A new, empty file "<prefix>.XXXXXX" in the open folder, the X's random letters and digits:
    // its descriptor, open for writing, and its name.
    std::expected<std::pair<int, std::string>, FolderFailure> create_temporary(std::string_view prefix) const;
    // Removes one entry of the open folder; errors are ignored.
    void remove(std::string_view name) const;

private:
    TargetFolder(int fd, ProtectedIdentities keep_out, std::filesystem::path target);

    int fd_ = -1;
    ProtectedIdentities keep_out_;
    std::filesystem::path target_;
    std::filesystem::path path_;
};

}  // namespace orlenta::files
