/*
 * Packs the logs found under a folder into one zip archive at a chosen path. export_logs first
 * settles and checks the target, gathers the logs and refuses a target that is itself one of them.
 * Only then does it write the archive to a temporary file beside the target and move it into
 * place. If the writing or the move fails, the temporary file is removed. The helpers turn system,
 * libzip and folder failures into one error type.
 */
#include "services/log_export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_paths.hpp"
#include "base/target_folder.hpp"
#include "services/backup_files.hpp"

namespace orlenta::backup {
namespace fs = std::filesystem;
namespace {

// A name has an extension when it holds a full stop after its first character.
std::string extension_of(const std::string& name) {
    auto dot = name.rfind('.');
    // "app.log" gives "log", while ".log" gives nothing because its only dot leads.
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

BackupError io_error(int err) { return {BackupError::Kind::Io, std::strerror(err)}; }
BackupError zip_error(zip_t* archive) { return {BackupError::Kind::Zip, zip_strerror(archive)}; }

// File names on disk may hold any bytes, but the entry is flagged as UTF-8, so invalid bytes are
// replaced. Only the last path piece is kept, which makes the archive flat.
std::string entry_name(const fs::path& path) {
    std::string raw = path.filename().string();
    char* valid = g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size()));
    std::string name = valid;
    g_free(valid);
    return name;
}

// 1980-01-01 00:00:00, the earliest zip date.
constexpr zip_uint16_t kDosTime = 0;
// The year since 1980 sits from bit 9 up, the month from bit 5 and the day in the low five bits:
// 0, 1 and 1 give 33.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

// Adds one file as far as it has been written now; the live log may grow meanwhile.
std::expected<void, BackupError> add_entry(zip_t* archive, const fs::path& path) {
    struct stat st {};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        // Saved before close, which may overwrite errno.
        int err = errno;
        if (fd >= 0) ::close(fd);
        return std::unexpected(io_error(err));
    }
    ::close(fd);
    // The length fixes the entry at the size just measured: a log of 5000 bytes that grows to 6000
    // before the archive is closed contributes its first 5000.
    zip_source_t* source = zip_source_file(archive, path.c_str(), 0, st.st_size);
    if (!source) return std::unexpected(zip_error(archive));
    zip_int64_t index = zip_file_add(archive, entry_name(path).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A successful add hands the source to the archive; after a failed one it is still ours to
        // free.
        zip_source_free(source);
        return std::unexpected(zip_error(archive));
    }
    auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_dostime(archive, i, kDosTime, kDosDate, 0) != 0)
        return std::unexpected(zip_error(archive));
    return {};
}

// An archive with no entries: only the end-of-central-directory record.
std::expected<void, BackupError> write_empty_archive(const fs::path& path) {
    // The bytes not listed are zero, which the format reads as no entries and no comment.
    static const unsigned char record[22] = {0x50, 0x4b, 0x05, 0x06};
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return std::unexpected(io_error(errno));
    bool ok = ::write(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record);
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) return std::unexpected(io_error(err));
    return {};
}

std::expected<void, BackupError> write_archive(const fs::path& temp, const std::vector<fs::path>& files) {
    // libzip leaves no file behind for an archive without entries, so that case is written by
    // hand.
    if (files.empty()) return write_empty_archive(temp);
    int zip_err = 0;
    zip_t* archive = zip_open(temp.c_str(), ZIP_TRUNCATE, &zip_err);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, zip_err);
        BackupError out{BackupError::Kind::Zip, zip_error_strerror(&error)};
        zip_error_fini(&error);
        return std::unexpected(out);
    }
    for (const auto& file : files) {
        if (auto added = add_entry(archive, file); !added) {
            zip_discard(archive);
            return added;
        }
    }
    // Adding a file only registers it. libzip reads and compresses the contents here, so a log
    // that has become unreadable may fail at this point.
    if (zip_close(archive) != 0) {
        // The error lives in the archive, so it is read before the discard frees it. A failed
        // zip_close leaves the archive open, which is why the discard is needed.
        BackupError out = zip_error(archive);
        zip_discard(archive);
        return std::unexpected(out);
    }
    return {};
}

BackupError folder_error(const files::FolderFailure& failure) {
    // An error number of zero marks a failure described only by its text.
    return failure.error == 0 ? BackupError{BackupError::Kind::Message, failure.text} : io_error(failure.error);
}

// A new, empty file beside the target; its creation also proves the folder exists. The name is
// the same for every export to this target, so a run that was killed leaves nothing behind for long.
std::expected<void, BackupError> create_temp_beside(const fs::path& temp) {
    // O_EXCL refuses a name that already exists, even as a symbolic link, so nothing already there
    // is opened or truncated.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(io_error(errno));
    ::close(fd);
    return {};
}

// Canonical paths let a link or a ".." in the chosen path still match the log it leads to. The
// weak form accepts a target that does not exist yet.
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

}  // namespace

// "logs" becomes "logs.zip" and ".logs" becomes ".logs.zip", while "logs.txt" stays as chosen.
fs::path log_archive_path(const fs::path& chosen) {
    std::string name = chosen.filename().string();
    auto dot = name.rfind('.');
    bool has_extension = dot != std::string::npos && dot != 0;  // "registro." has one, empty
    if (name.empty() || has_extension) return chosen;
    fs::path out = chosen;
    out += ".zip";
    return out;
}

std::expected<std::uint64_t, BackupError> export_logs(const fs::path& log_dir, const fs::path& data_dir,
                                                      const fs::path& chosen) {
    fs::path target = log_archive_path(chosen);
    if (auto allowed = files::check_write_target(target, data_dir, log_dir); !allowed)
        return std::unexpected(BackupError{BackupError::Kind::Message, allowed.error()});
    std::vector<fs::path> found;
    if (auto walked = collect_files(log_dir, found); !walked) return std::unexpected(walked.error());
    std::vector<fs::path> logs;
    for (auto& path : found) {
        // The comparison is exact, so "app.LOG" and "app.log.1" are left out.
        if (extension_of(path.filename().string()) == "log") logs.push_back(std::move(path));
    }
    for (const auto& log : logs) {
        // Replacing a log file with the archive would lose the very records being exported.
        if (same_file(log, target))
            return std::unexpected(BackupError{BackupError::Kind::Message,
                                               "El archivo elegido es uno de los registros: " + target.string()});
    }
    fs::path temp = target;
    // Added to the whole name, giving "logs.zip.part" in the target's own folder, so the final
    // step is a move within one folder.
    temp += ".part";
    files::TemporaryClaim claim(temp);
    auto folder = files::TargetFolder::open(target.parent_path(), {data_dir, log_dir}, target);
    if (!folder) return std::unexpected(folder_error(folder.error()));
    auto temp_name = temp.filename().string();
    if (auto created = create_temp_beside(folder->path_of(temp_name)); !created) return std::unexpected(created.error());
    auto written = write_archive(folder->path_of(temp_name), logs);
    if (written) {
        // The old archive is replaced only after the new one has been closed without error.
        if (auto moved = folder->move(temp_name, target.filename().string(), files::Replace::Yes); !moved)
            written = std::unexpected(folder_error(moved.error()));
    }
    if (!written) {
        folder->remove(temp_name);
        return std::unexpected(written.error());
    }
    return logs.size();
}

}  // namespace orlenta::backup
