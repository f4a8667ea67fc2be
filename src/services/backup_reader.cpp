/*
 * Checks a backup archive and unpacks it into the data folder for a later restore. Validation
 * reads the raw directory and the manifest; staging then opens the archive again, plans which
 * entries to take, compares their total size with the free space, and extracts them one by one.
 * The work happens in "restore-staging", which is renamed to "restore-pending" only after the
 * extracted database passes its check. One mutex covers the whole of a staging, because the folder
 * names are fixed.
 */
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "base/file_paths.hpp"
#include "db/staged_library.hpp"
#include "domain/restore_path.hpp"
#include "services/backup.hpp"
#include "services/backup_zip.hpp"
#include "services/zip_directory.hpp"

namespace orlenta::backup {
namespace fs = std::filesystem;
namespace {

constexpr const char* kNotABackup = "el archivo no es un respaldo de Orlenta";
constexpr const char* kBadManifest = "el manifiesto del respaldo está dañado";
constexpr const char* kNewerBackup =
    "el respaldo es de una versión más nueva de Orlenta: actualiza la app antes de restaurarlo";
constexpr const char* kNoDatabase = "el respaldo no contiene la base de datos";
constexpr const char* kNoRoom = "no hay espacio suficiente en el disco para restaurar este respaldo";
constexpr std::size_t kChunk = 8192;

std::mutex g_one_staging;  // the working folders are shared: a second staging waits

BackupError message(std::string text) { return {BackupError::Kind::Message, std::move(text)}; }

// The archive with every byte of each entry name: libzip's names stop at a NUL, so
// "media/a.jpg" followed by a NUL and more would pass for "media/a.jpg".
struct OpenArchive {
    Archive archive;
    std::vector<std::string> names;  // by libzip's index

    // Compares whole names, embedded NULs included. When a name occurs twice the lowest index
    // wins.
    std::optional<zip_uint64_t> find(std::string_view name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        return std::nullopt;
    }
};

std::expected<OpenArchive, BackupError> open_archive(const fs::path& file, bool readable_as_zip_or_not_backup) {
    auto fd = files::open_regular_file(file);
    if (!fd) return std::unexpected(BackupError{BackupError::Kind::Io, fd.error()});
    // The directory is read twice from one descriptor, first raw and then by libzip. The two entry
    // counts must agree, because `names` is later indexed with libzip's numbers.
    auto raw = zip_directory::read_raw_directory(*fd);
    // This start value is what gets reported when the raw read fails and zip_fdopen is never
    // called.
    int code = ZIP_ER_NOZIP;
    Archive archive(raw ? zip_fdopen(*fd, ZIP_RDONLY, &code) : nullptr);
    // On success libzip takes the descriptor over, so it is closed here only when there is no
    // archive.
    if (!archive) ::close(*fd);
    if (!archive || raw->size() != static_cast<std::uint64_t>(zip_get_num_entries(archive.get(), 0)))
        return std::unexpected(readable_as_zip_or_not_backup ? message(kNotABackup) : zip_error_code(code));
    OpenArchive out{std::move(archive), {}};
    for (auto& entry : *raw) out.names.push_back(std::move(entry.name));
    return out;
}

// The manifest entry, read as a stream and never past the size cap.
std::expected<std::string, BackupError> read_manifest_text(const OpenArchive& opened) {
    zip_t* archive = opened.archive.get();
    auto index = opened.find("manifest.json");
    if (!index) return std::unexpected(message(kNotABackup));
    Entry entry(zip_fopen_index(archive, *index, 0));
    if (!entry) return std::unexpected(message(kNotABackup));
    std::string text;
    std::array<char, kChunk> buffer;
    for (;;) {
        zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) return std::unexpected(message(kNotABackup));
        if (got == 0) return text;
        text.append(buffer.data(), static_cast<std::size_t>(got));
        // Tested after each chunk, so the text in memory passes the cap by at most one chunk of
        // 8192 bytes before the read is given up.
        if (text.size() > kManifestMaxBytes) return std::unexpected(message(kBadManifest));
    }
}

// The order of the tests decides which message the user sees. The format comes before the schema
// number, and the schema before the database, so a backup from a newer program asks for an update
// even when it has no "orlenta.db". Schema 7 is accepted and 8 is refused.
std::expected<BackupManifest, BackupError> check_archive(const OpenArchive& archive) {
    auto text = read_manifest_text(archive);
    if (!text) return std::unexpected(text.error());
    auto manifest = parse_manifest(*text);
    if (!manifest) return std::unexpected(message(kBadManifest));
    if (manifest->format != kBackupFormat) return std::unexpected(message(kNotABackup));
    if (manifest->schema_version > 7) return std::unexpected(message(kNewerBackup));
    if (!archive.find("orlenta.db")) return std::unexpected(message(kNoDatabase));
    return *manifest;
}

// One entry to extract: libzip's index, the path below the working folder, and the declared size,
// which serves both the space check and the limit in copy_entry.
struct PlannedEntry {
    zip_uint64_t index = 0;
    fs::path relative;
    std::uint64_t size = 0;
};

// Builds the full list before anything is extracted, so that the sizes can be added up first. An
// entry without a known size, or whose name gives no accepted restore path, is skipped and does
// not fail the restore; only a failing zip_stat_index does.
std::expected<std::vector<PlannedEntry>, BackupError> plan_entries(const OpenArchive& opened) {
    zip_t* archive = opened.archive.get();
    std::vector<PlannedEntry> out;
    for (zip_uint64_t index = 0; index < opened.names.size(); ++index) {
        zip_stat_t st;
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0) return std::unexpected(zip_error(archive));
        if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) continue;
        // The name comes from the raw list and not from `st`, since libzip's name would end at the
        // first NUL.
        std::string_view raw = opened.names[index];
        if (raw.empty() || raw.ends_with('/') || raw.ends_with('\\')) continue;  // a folder entry
        auto relative = restore_entry_path(decode_entry_name(raw));
        if (!relative || !is_restored_entry(*relative)) continue;
        out.push_back({index, std::move(*relative), st.size});
    }
    return out;
}

// Refuses an archive whose declared contents would not fit, before a byte is written.
std::expected<void, BackupError> check_room(const fs::path& folder, const std::vector<PlannedEntry>& entries) {
    std::uint64_t total = 0;
    for (const auto& entry : entries) total += entry.size;
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) return std::unexpected(io_error(errno));
    // f_bavail counts blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000 bytes of room. A total equal to the room still passes.
    auto room = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    if (total > room) return std::unexpected(message(kNoRoom));
    return {};
}

// write may take only part of the data. If 5000 of 8192 bytes go out, the pointer moves on by 5000
// and the next turn writes the other 3192. A call interrupted by a signal is simply repeated.
std::expected<void, BackupError> write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return std::unexpected(io_error(errno));
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return {};
}

// Copies one entry, never past the size its header declares.
std::expected<void, BackupError> copy_entry(zip_t* archive, const PlannedEntry& planned, int fd) {
    Entry entry(zip_fopen_index(archive, planned.index, 0));
    if (!entry) return std::unexpected(zip_error(archive));
    std::array<char, kChunk> buffer;
    std::uint64_t written = 0;
    for (;;) {
        zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) return std::unexpected(BackupError{BackupError::Kind::Zip, zip_file_strerror(entry.get())});
        if (got == 0) return {};
        written += static_cast<std::uint64_t>(got);
        // Tested before the chunk is written, so the file on disk never grows past the size that
        // check_room counted.
        if (written > planned.size) return std::unexpected(zip_error_code(ZIP_ER_INCONS));
        if (auto put = write_all(fd, buffer.data(), static_cast<std::size_t>(got)); !put) return put;
    }
}

std::expected<void, BackupError> extract(zip_t* archive, const PlannedEntry& planned, const fs::path& folder) {
    fs::path target = folder / planned.relative;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(io_error(ec));
    // O_TRUNC lets a later entry with the same path replace an earlier one. O_NOFOLLOW makes the
    // open fail if the last part of the path is a link.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(io_error(errno));
    auto copied = copy_entry(archive, planned, fd);
    // close can report a write error that came late, so its result counts, but it does not replace
    // an earlier copy error.
    if (::close(fd) != 0 && copied) copied = std::unexpected(io_error(errno));
    return copied;
}

// A fault holds either an SQLite error, whose own text is passed on, or a problem code with a
// fixed message. TooSlow leaves the switch and gets the text at the end.
BackupError staged_error(const db::StagedFault& fault) {
    if (auto* sqlite = std::get_if<db::SqliteError>(&fault)) return {BackupError::Kind::Sqlite, sqlite->message};
    switch (std::get<db::StagedProblem>(fault)) {
    case db::StagedProblem::Damaged: return message("la base de datos del respaldo está dañada");
    case db::StagedProblem::UnknownVersion:
        return message("la base de datos del respaldo es de una versión que esta aplicación no entiende");
    case db::StagedProblem::NotOrlenta: return message("la base de datos del respaldo no tiene la estructura de Orlenta");
    case db::StagedProblem::TooSlow: break;
    }
    return message("la comprobación de la base de datos del respaldo tardó demasiado");
}

void step(const StageOptions& options, std::string_view name) {
    // The test is needed because calling an empty std::function throws.
    if (options.on_step) options.on_step(name);
}

// Everything after the live staged restore was removed: extract, check, put in place.
std::expected<void, BackupError> stage_into(const fs::path& file, const fs::path& working, const fs::path& pending,
                                            const StageOptions& options) {
    auto archive = open_archive(file, false);
    if (!archive) return std::unexpected(archive.error());
    auto entries = plan_entries(*archive);
    if (!entries) return std::unexpected(entries.error());
    // Needs `working` to exist already, as statvfs asks about the file system that holds it.
    if (auto room = check_room(working, *entries); !room) return room;
    for (const auto& entry : *entries) {
        if (auto done = extract(archive->archive.get(), entry, working); !done) return done;
        step(options, "entry");
    }
    // All entries are out by now, so the archive is closed before the database check, which may
    // run for as long as `check_limit`.
    archive->archive.reset();
    if (auto checked = db::check_staged_library(working / "orlenta.db", options.check_limit); !checked)
        return std::unexpected(staged_error(checked.error()));
    step(options, "checked");
    std::error_code ec;
    // Both folders lie in the data folder, so this is a plain rename and "restore-pending" appears
    // with its full contents or not at all.
    fs::rename(working, pending, ec);
    if (ec) return std::unexpected(io_error(ec));
    return {};
}

}  // namespace

std::expected<BackupManifest, BackupError> validate_backup(const fs::path& file) {
    auto archive = open_archive(file, true);
    if (!archive) return std::unexpected(archive.error());
    return check_archive(*archive);
}

std::expected<BackupManifest, BackupError> stage_restore_files(const fs::path& file, const fs::path& data_dir,
                                                               const StageOptions& options) {
    std::lock_guard one(g_one_staging);
    // Validation comes before anything is deleted, so choosing a wrong file leaves an earlier
    // staged restore alone. Once it passes, that earlier restore is removed, and it does not come
    // back if the new staging fails.
    auto manifest = validate_backup(file);
    if (!manifest) return manifest;
    fs::path pending = data_dir / "restore-pending";
    fs::path working = data_dir / "restore-staging";
    std::error_code ec;
    fs::remove_all(pending, ec);
    fs::remove_all(working, ec);
    fs::create_directories(working, ec);
    if (ec) return std::unexpected(io_error(ec));
    if (auto staged = stage_into(file, working, pending, options); !staged) {
        // The error code is reused here and ignored: the caller gets the staging error, not one
        // from the clean-up.
        fs::remove_all(working, ec);
        fs::remove_all(pending, ec);
        return std::unexpected(staged.error());
    }
    return manifest;
}

void cancel_restore(const fs::path& data_dir) {
    std::error_code ec;
    fs::remove_all(data_dir / "restore-pending", ec);
}

}  // namespace orlenta::backup
