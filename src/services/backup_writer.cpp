/*
 * Writes the library into one zip file. A copy of the database is made in "backup-staging", the
 * media and church files are listed after it, and the sizes are added up for the manifest, which
 * goes in as the first entry. The archive grows under a temporary name in the target folder and is
 * renamed when complete. libzip reads the source files only when the archive is closed, so the
 * staged copy must stay until then; write_backup removes it at the end, after success or failure.
 */
#include <fcntl.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <vector>

#include "base/file_paths.hpp"
#include "base/target_folder.hpp"
#include "db/database.hpp"
#include "db/staged_library.hpp"
#include "services/backup.hpp"
#include "services/backup_files.hpp"
#include "services/backup_zip.hpp"

namespace orlenta::backup {
namespace fs = std::filesystem;
namespace {

std::mutex g_one_backup;  // "backup-staging" is shared: a second backup waits for the first

// `name` is the path inside the archive and `source` the file on disk. `size` stays 0 until
// write_entries measures the file.
struct BackupEntry {
    std::string name;
    fs::path source;
    std::uint64_t size = 0;
};

bool is_media_entry(const std::string& name) { return name.size() >= 6 && name.starts_with("media/"); }

std::uint64_t now_seconds() {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // A clock set before 1970 gives 0 here; the plain cast would turn a negative count into a huge
    // number.
    return seconds.count() > 0 ? static_cast<std::uint64_t>(seconds.count()) : 0;
}

BackupError message(std::string text) { return {BackupError::Kind::Message, std::move(text)}; }

// The copy is taken on a connection of its own: in write-ahead-log mode its read transaction is
// a consistent snapshot while the program goes on writing, so the main connection's lock is held
// only to learn that the library is open. A copy of a 100 MB library takes seconds.
std::expected<void, BackupError> copy_database(AppState& state, const fs::path& data_dir, const fs::path& staging,
                                               const fs::path& copy) {
    {
        // Two separate failures: the lock itself could not be had, or it was had but no database
        // is open behind it.
        auto guard = lock_state(state.db);
        if (!guard) return std::unexpected(message(display_app_error(guard.error())));
        if (!**guard) return std::unexpected(message(kDbNotReadyText));
    }
    std::error_code ec;
    // Clears what an interrupted backup may have left, since VACUUM INTO refuses a target file
    // that already has content.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) return std::unexpected(io_error(ec));
    auto source = db::open_read_connection(data_dir / "orlenta.db");
    if (!source) return std::unexpected(BackupError{BackupError::Kind::Sqlite, source.error().message});
    if (auto copied = db::vacuum_into(*source, copy); !copied)
        return std::unexpected(BackupError{BackupError::Kind::Sqlite, copied.error().message});
    return {};
}

std::expected<void, BackupError> add_folder(const fs::path& data_dir, const char* folder, std::vector<BackupEntry>& out) {
    std::vector<fs::path> files;
    // A link planted in the store must not carry files from elsewhere into the archive.
    if (auto walked = collect_files(data_dir / folder, files, data_dir); !walked) return walked;
    for (const auto& file : files) {
        // Worked out from the path text alone, without resolving links: "media/a.jpg" below the
        // data folder keeps that name even when it is a link to another file there. A path that
        // would climb out with ".." is skipped.
        fs::path relative = file.lexically_relative(data_dir);
        if (relative.empty() || *relative.begin() == "..") continue;
        out.push_back({relative.generic_string(), file, 0});
    }
    return {};
}

std::expected<std::vector<BackupEntry>, BackupError> list_entries(const fs::path& data_dir, const fs::path& copy) {
    // The database leads the list, so it follows the manifest directly in the archive.
    std::vector<BackupEntry> entries{{"orlenta.db", copy, 0}};
    for (const char* folder : {"media", "church"}) {
        if (auto added = add_folder(data_dir, folder, entries); !added) return std::unexpected(added.error());
    }
    return entries;
}

// Takes charge of `source`: libzip owns it once zip_file_add succeeds, and it must be freed here
// when that call fails. A null source means its creation failed, and the archive then holds the
// reason.
std::expected<void, BackupError> start_entry(zip_t* archive, const BackupEntry& entry, zip_source_t* source) {
    if (!source) return std::unexpected(zip_error(archive));
    // libzip rejects a name flagged as UTF-8 whose bytes are not valid UTF-8. File names on disk
    // can be any bytes, so those go in without the flag and do not stop the backup.
    bool utf8 = g_utf8_validate(entry.name.data(), static_cast<gssize>(entry.name.size()), nullptr);
    zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(source);
        return std::unexpected(zip_error(archive));
    }
    auto i = static_cast<zip_uint64_t>(index);
    bool stored = is_media_entry(entry.name);
    // Media entries are stored as they are; the others are deflated at level 6.
    if (zip_set_file_compression(archive, i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 6) != 0 ||
        zip_file_set_dostime(archive, i, kDosTime, kDosDate, 0) != 0)
        return std::unexpected(zip_error(archive));
    return {};
}

std::expected<void, BackupError> write_archive(const fs::path& temp, const BackupManifest& manifest,
                                               const std::vector<BackupEntry>& entries) {
    // Created here first so that a folder that cannot take the file gives the system's text.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // O_EXCL makes a file already at this path an error, so nothing that exists is overwritten
    // here. The new empty file is then handed to zip_open, where ZIP_TRUNCATE ignores its
    // contents.
    if (fd < 0) return std::unexpected(io_error(errno));
    ::close(fd);
    int code = 0;
    Archive archive(zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) return std::unexpected(zip_error_code(code));
    // libzip only borrows these bytes, because the last argument of zip_source_buffer is 0. The
    // string must therefore live until zip_close has returned.
    std::string text = manifest_to_pretty_json(manifest);
    zip_source_t* manifest_source = zip_source_buffer(archive.get(), text.data(), text.size(), 0);
    if (auto started = start_entry(archive.get(), {"manifest.json", {}, 0}, manifest_source); !started) return started;
    // Shared by all file sources of this archive. It stays 0 unless opening or reading one of the
    // files fails.
    auto fault = std::make_shared<SourceFault>();
    for (const auto& entry : entries) {
        bool media = is_media_entry(entry.name);
        auto* source = file_source(archive.get(), entry.source, entry.size, !media, fault);
        if (auto started = start_entry(archive.get(), entry, source); !started) return started;
    }
    // The files are read, compressed and written inside this call. On failure the archive handle
    // remains valid and its deleter discards it; on success libzip has freed it, so the pointer
    // has to be released or it would be freed twice.
    if (zip_close(archive.get()) != 0) {
        if (fault->err != 0) return std::unexpected(io_error(fault->err));
        return std::unexpected(zip_error(archive.get()));
    }
    (void)archive.release();
    return {};
}

// "copia.olbackup" gives "copia.part". A target already named "copia.part" would give itself, so
// it becomes "copia.part.part" and the unfinished file never has the target's name.
fs::path temporary_path(const fs::path& target) {
    fs::path temp = target;
    temp.replace_extension("part");
    if (temp == target) temp += ".part";
    return temp;
}

BackupError folder_error(const files::FolderFailure& failure) {
    // An error number of 0 means that the failure brings its own text; otherwise the system's text
    // for the number is used.
    return failure.error == 0 ? message(failure.text) : io_error(failure.error);
}

std::expected<BackupManifest, BackupError> write_entries(const files::ProtectedFolders& keep_out, const fs::path& copy,
                                                         const fs::path& target, const std::string& version) {
    const fs::path& data_dir = keep_out.data;
    auto entries = list_entries(data_dir, copy);
    if (!entries) return std::unexpected(entries.error());
    // The entry count leaves "manifest.json" out, as the list holds only the database and the
    // library files. The two zeros are filled in below, before the manifest is turned into text.
    BackupManifest manifest{kBackupFormat, version, 7, 0, entries->size(), 0};
    for (auto& entry : *entries) {
        std::error_code ec;
        auto size = fs::file_size(entry.source, ec);
        // A file whose size cannot be read counts as 0 but stays in the list. If it cannot be
        // opened either, closing the archive fails and so does the whole backup.
        entry.size = ec ? 0 : size;
        manifest.bytes += entry.size;
    }
    manifest.created_at = now_seconds();
    files::TemporaryClaim claim(temporary_path(target));
    // Checked here, after any wait for another backup, and again just before the rename.
    auto folder = files::TargetFolder::open(target.parent_path(), keep_out, target);
    if (!folder) return std::unexpected(folder_error(folder.error()));
    auto temp = claim.path().filename().string();
    auto written = write_archive(folder->path_of(temp), manifest, *entries);
    if (written) {
        // An existing target is replaced only at this point, so a backup that fails while being
        // written leaves the old file as it was.
        if (auto moved = folder->move(temp, target.filename().string(), files::Replace::Yes); !moved)
            written = std::unexpected(folder_error(moved.error()));
    }
    if (!written) {
        folder->remove(temp);
        return std::unexpected(written.error());
    }
    return manifest;
}

}  // namespace

fs::path backup_target_path(const fs::path& chosen) {
    std::string name = chosen.filename().string();
    auto dot = name.rfind('.');
    // "copia.zip" stays as it is, while "copia" becomes "copia.olbackup". A dot in first place
    // marks a hidden file and not an extension, so ".copia" becomes ".copia.olbackup".
    if (name != ".." && dot != std::string::npos && dot != 0) return chosen;
    fs::path out = chosen;
    out += ".olbackup";
    return out;
}

std::expected<BackupManifest, BackupError> write_backup(AppState& state, const files::ProtectedFolders& folders,
                                                        const fs::path& target, const std::string& app_version) {
    std::lock_guard one(g_one_backup);
    const fs::path& data_dir = folders.data;
    fs::path staging = data_dir / "backup-staging";
    fs::path copy = staging / "orlenta.db";
    auto copied = copy_database(state, data_dir, staging, copy);
    std::expected<BackupManifest, BackupError> out =
        copied ? write_entries(folders, copy, target, app_version) : std::unexpected(copied.error());
    std::error_code ec;
    // Runs after failures too. Its own error is ignored, because the result of the backup is
    // already settled.
    fs::remove_all(staging, ec);
    return out;
}

}  // namespace orlenta::backup
