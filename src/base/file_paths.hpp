#pragma once
// Rules for paths that come from outside the program: where a chosen file may be written, and
// how a chosen file is opened without ever waiting on a device, a pipe or a socket.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlenta::files {

inline constexpr std::string_view kNulInPathText = "la ruta contiene un carácter nulo";
inline constexpr std::string_view kNotRegularText = "no es un archivo regular";

// Whether `path` is `folder` or lies below it once links and ".." are resolved in both. A path
// that cannot be resolved counts as inside: refusing is the safe answer.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// The one rule for every file or folder the operator names as a place to write: an absolute
// path that lies neither in the data folder nor in the log folder, by its resolved name and by
// the identity of the nearest existing folder on its way (a second mount has another name).
// Replacing the library, a stored medium or a log with an export would lose the user's data.
// The refusal text names the path as given. Writers check again on the folder they hold open
// (TargetFolder) just before their result takes its name.
std::expected<void, std::string> check_write_target(const std::filesystem::path& target,
                                                    const std::filesystem::path& data_dir,
                                                    const std::filesystem::path& log_dir);

// Creates `folder` with its missing parents and makes it its owner's only (0700): what the
// program keeps there is no other account's to read. An existing folder is tightened too.
std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder);

// True when something exists at `path` (links followed) that is neither a regular file nor a
// folder: opening a pipe or a device for reading could wait for ever.
bool is_special_file(const std::filesystem::path& path);

// Opens a regular file for reading without ever blocking on the open (a pipe is refused
// instead of waited on). The descriptor, or the system's error text, or kNotRegularText.
std::expected<int, std::string> open_regular_file(const std::filesystem::path& path);

// Leftovers of a writer that was killed while it wrote `temp`: the file itself and the
// "<temp>.XXXXXX" files that the zip library writes before its own rename. Errors are ignored.
void remove_stale_temporaries(const std::filesystem::path& temp);

// Holds one temporary name for one writer of this process: a second writer of the same target
// waits, so clearing what a killed run left behind never touches a write still in progress.
// Taking the claim clears those leftovers.
class TemporaryClaim {
public:
    explicit TemporaryClaim(std::filesystem::path temp);
    ~TemporaryClaim();
    TemporaryClaim(const TemporaryClaim&) = delete;
    TemporaryClaim& operator=(const TemporaryClaim&) = delete;
    const std::filesystem::path& path() const { return temp_; }

private:
    std::filesystem::path temp_;
};

}  // namespace orlenta::files
