/*
 * Reads and writes the zip container of a service archive through libzip. For reading, open checks
 * libzip's view against the raw central directory and keeps a list of entries; find picks from
 * that list, and its result is what declared_size and extract take. For writing, write_zip queues
 * the manifest and then the media files, lets zip_close do the real work on a temporary file, and
 * moves that file to the target last. Fd holds the plain descriptors so that early returns close
 * them.
 */
#include "services/service_archive_zip.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include "base/file_paths.hpp"
#include "domain/zip_entry_name.hpp"
#include "services/zip_directory.hpp"

namespace orlenta::service_archive {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kBuffer = 8192;
// 1980-01-01 00:00:00 in DOS form.
constexpr std::uint16_t kDosDate = 0x21;
constexpr std::uint16_t kDosTime = 0;

// Text for a bare libzip code, when there is no open archive to ask. It is copied before
// zip_error_fini, which may free what zip_error_strerror points to.
std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string archive_error_text(zip_t* z) { return zip_error_strerror(zip_get_error(z)); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now and hands back the result, which the destructor would drop. fd_ becomes -1 even
    // on failure, so nothing is closed twice.
    int release_close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// write may take only part of the data, so the loop advances by n and asks again. On false, errno
// still holds the cause.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        auto n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ArchiveError folder_error(const files::FolderFailure& failure) {
    return failure.error == 0 ? ArchiveError::message(failure.text) : ArchiveError::io(failure.text);
}

}  // namespace

ArchiveResult<ZipReader> ZipReader::open(const fs::path& path) {
    auto opened = files::open_regular_file(path);
    if (!opened) return std::unexpected(ArchiveError::io(opened.error()));
    Fd fd(*opened);
    int code = 0;
    // libzip gets a duplicate because it takes over the descriptor on success, while fd is still
    // needed for the raw directory. A failed zip_fdopen leaves the duplicate alone, and copy
    // closes it.
    Fd copy(::dup(fd.get()));
    zip_t* z = copy.get() < 0 ? nullptr : zip_fdopen(copy.get(), ZIP_RDONLY, &code);
    if (!z) {
        if (copy.get() < 0 || code == ZIP_ER_OPEN || code == ZIP_ER_READ)
            return std::unexpected(ArchiveError::io(copy.get() < 0 ? std::strerror(errno) : zip_error_text(code)));
        return std::unexpected(ArchiveError::zip(zip_error_text(code)));
    }
    (void)copy.release();  // libzip closed it and owns its own copy now
    ZipReader reader(z);
    auto raw = zip_directory::read_raw_directory(fd.get());
    if (!raw) return std::unexpected(ArchiveError::zip(raw.error()));
    // Equal counts let index i mean the same entry in both listings; the loop then compares their
    // names pair by pair.
    if (raw->size() != static_cast<std::uint64_t>(zip_get_num_entries(z, 0)))
        return std::unexpected(ArchiveError::zip("directorio incoherente"));
    std::set<std::string> seen;
    for (std::uint64_t i = 0; i < raw->size(); ++i) {
        auto& r = (*raw)[i];
        // An unsafe name is still listed under its raw bytes, but takes no part in the duplicate
        // check.
        auto safe = zip_names::safe_relative_path(r.name);
        // The name libzip knows must be the whole stored name; a NUL would cut it short.
        if (r.name.find('\0') != std::string::npos) continue;
        const char* known = zip_get_name(z, i, ZIP_FL_ENC_RAW);
        if (!known || r.name != known) return std::unexpected(ArchiveError::zip("directorio incoherente"));
        if (safe && !seen.insert(*safe).second)
            return std::unexpected(ArchiveError::zip("dos entradas con el mismo nombre: " + *safe));
        // For entries made on Unix, the upper 16 bits of the external attributes hold the file
        // mode. Masking with 0170000 leaves the type: 0120777 gives 0120000, a symbolic link,
        // while 0100644 gives 0100000, a regular file.
        bool link = r.host == ZIP_OPSYS_UNIX && ((r.external >> 16) & 0170000) == 0120000;
        reader.entries_.push_back({i, r.name, link});
    }
    return reader;
}

// The source is left with a null archive, which its destructor skips, so the handle is discarded
// once.
ZipReader::ZipReader(ZipReader&& o) noexcept : archive_(std::exchange(o.archive_, nullptr)), entries_(std::move(o.entries_)) {}
ZipReader& ZipReader::operator=(ZipReader&& o) noexcept {
    std::swap(archive_, o.archive_);
    std::swap(entries_, o.entries_);
    return *this;
}
ZipReader::~ZipReader() {
    if (archive_) zip_discard(archive_);
}

// Compares the stored bytes exactly, with no normalising. The pointer refers into entries_, so it
// must not be used once the reader is gone.
const ZipEntry* ZipReader::find(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.raw_name == name) return &e;
    return nullptr;
}

std::optional<std::uint64_t> ZipReader::declared_size(const ZipEntry& entry) const {
    zip_stat_t st;
    if (zip_stat_index(archive_, entry.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    return st.size;
}

// The declared size is tested first, so an oversized manifest is refused before memory is
// reserved. The loop then limits the bytes really read, whatever the directory claimed.
ArchiveResult<std::string> ZipReader::read_manifest_text() const {
    const ZipEntry* entry = find(kManifestEntry);
    if (!entry) return std::unexpected(ArchiveError::message(kNotAServiceText));
    auto size = declared_size(*entry);
    if (!size) return std::unexpected(ArchiveError::message(kNotAServiceText));
    if (*size > kMaxManifestBytes) return std::unexpected(ArchiveError::message(kManifestTooLargeText));
    zip_file_t* f = zip_fopen_index(archive_, entry->index, 0);
    if (!f) return std::unexpected(ArchiveError::io(archive_error_text(archive_)));
    std::string text;
    text.reserve(*size);
    std::array<char, kBuffer> buf{};
    while (text.size() < kMaxManifestBytes) {
        auto want = std::min<std::uint64_t>(buf.size(), kMaxManifestBytes - text.size());
        auto n = zip_fread(f, buf.data(), want);
        if (n < 0) {
            std::string err = zip_error_strerror(zip_file_get_error(f));
            zip_fclose(f);
            return std::unexpected(ArchiveError::io(err));
        }
        if (n == 0) break;
        text.append(buf.data(), static_cast<std::size_t>(n));
    }
    zip_fclose(f);
    return text;
}

// The checks on the directory data come before the target is opened, so an entry refused there
// leaves an existing file untouched. Later failures go through fail, which removes the target.
std::expected<std::uint64_t, std::string> ZipReader::extract(const ZipEntry& entry, const fs::path& target,
                                                             std::uint64_t cap) const {
    zip_stat_t st;
    if (zip_stat_index(archive_, entry.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_CRC))
        return std::unexpected("entrada dañada: " + archive_error_text(archive_));
    if (entry.link) return std::unexpected(std::string("la entrada es un enlace"));
    if (st.size > cap) return std::unexpected(std::string("supera el tamaño máximo de 1 GiB"));
    zip_file_t* f = zip_fopen_index(archive_, entry.index, 0);
    if (!f) return std::unexpected("entrada dañada: " + archive_error_text(archive_));
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    auto fail = [&](std::string reason) -> std::expected<std::uint64_t, std::string> {
        zip_fclose(f);
        std::error_code ec;
        fs::remove(target, ec);
        return std::unexpected(std::move(reason));
    };
    if (out.get() < 0) return fail(std::error_code(errno, std::generic_category()).message());
    std::array<char, kBuffer> buf{};
    std::uint64_t copied = 0;
    uLong crc = crc32(0, nullptr, 0);
    while (true) {
        auto n = zip_fread(f, buf.data(), buf.size());
        if (n < 0) return fail("entrada dañada: " + std::string(zip_error_strerror(zip_file_get_error(f))));
        if (n == 0) break;
        copied += static_cast<std::uint64_t>(n);
        // Tested before writing, so the file never grows past the declared size, itself already
        // held to cap. With 10000 declared, reads of 8192 and 1808 bytes reach it exactly, and one
        // more byte fails here.
        if (copied > st.size) return fail("el contenido no coincide con el tamaño declarado");
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
        if (!write_all(out.get(), buf.data(), static_cast<std::size_t>(n)))
            return fail(std::error_code(errno, std::generic_category()).message());
    }
    if (copied != st.size) return fail("el contenido no coincide con el tamaño declarado");
    if (crc != st.crc) return fail("entrada dañada: la suma de control no coincide");
    // Some file systems report a failed write only at close, so its result is checked before
    // success is returned.
    if (out.release_close() != 0) return fail(std::error_code(errno, std::generic_category()).message());
    zip_fclose(f);
    return copied;
}

ArchiveResult<void> write_zip(const fs::path& target, const files::ProtectedFolders& keep_out, const std::string& manifest,
                              const std::vector<ZipFile>& files, const std::function<void(std::size_t)>& on_file) {
    // One temporary name per target: what a killed export left there goes when the next one starts.
    files::TemporaryClaim claim(target.parent_path() / ("." + target.filename().string() + ".part"));
    auto folder = files::TargetFolder::open(target.parent_path(), keep_out, target);
    if (!folder) return std::unexpected(folder_error(folder.error()));
    const auto temp_name = claim.path().filename().string();
    const fs::path temp = folder->path_of(temp_name);
    {
        // The target folder must take a new file before anything is built.
        Fd probe(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (probe.get() < 0) return std::unexpected(ArchiveError::io(std::error_code(errno, std::generic_category()).message()));
    }
    auto cleanup = [&] { folder->remove(temp_name); };
    int code = 0;
    zip_t* z = zip_open(temp.c_str(), ZIP_TRUNCATE, &code);
    if (!z) {
        cleanup();
        return std::unexpected(ArchiveError::zip(zip_error_text(code)));
    }
    // zip_discard drops z with its queued sources and writes nothing; then the temporary file
    // goes. The error is built before the call, while z can still be asked for its text.
    auto abandon = [&](ArchiveError error) {
        zip_discard(z);
        cleanup();
        return std::unexpected(std::move(error));
    };
    // The final 0 means libzip does not free the buffer, and it makes no copy either: manifest has
    // to stay unchanged until zip_close has read it.
    zip_source_t* src = zip_source_buffer(z, manifest.data(), manifest.size(), 0);
    if (!src) return abandon(ArchiveError::zip(archive_error_text(z)));
    auto idx = zip_file_add(z, kManifestEntry, src, ZIP_FL_ENC_UTF_8);
    // The archive takes over a source only when the add succeeds; otherwise it has to be freed
    // here.
    if (idx < 0) {
        zip_source_free(src);
        return abandon(ArchiveError::zip(archive_error_text(z)));
    }
    if (zip_set_file_compression(z, idx, ZIP_CM_DEFLATE, 6) != 0 || zip_file_set_dostime(z, idx, kDosTime, kDosDate, 0) != 0)
        return abandon(ArchiveError::zip(archive_error_text(z)));
    // libzip reports its progress in equal shares per entry, in index order: media file k is
    // complete once the share of the first k + 2 entries is reached.
    std::vector<double> ends;
    // The manifest is the first of files.size() + 1 entries. With 3 files there are 4 shares, so
    // the ends are 0.5, 0.75 and 1.0.
    for (std::size_t k = 0; k < files.size(); ++k) ends.push_back(static_cast<double>(k + 2) / static_cast<double>(files.size() + 1));
    for (const auto& file : files) {
        std::error_code ec;
        auto status = fs::status(file.source, ec);
        if (ec || !fs::is_regular_file(status))
            return abandon(ArchiveError::io(ec ? ec.message() : file.source.string() + ": no es un archivo regular"));
        zip_error_t error;
        zip_error_init(&error);
        // The contents are read during zip_close, so the file has to stay in place until then.
        zip_source_t* fsrc = zip_source_file_create(file.source.c_str(), 0, -1, &error);
        if (!fsrc) {
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            return abandon(ArchiveError::io(text));
        }
        zip_error_fini(&error);
        auto fi = zip_file_add(z, file.entry.c_str(), fsrc, ZIP_FL_ENC_UTF_8);
        if (fi < 0) {
            zip_source_free(fsrc);
            return abandon(ArchiveError::zip(archive_error_text(z)));
        }
        if (zip_set_file_compression(z, fi, ZIP_CM_STORE, 0) != 0 || zip_file_set_dostime(z, fi, kDosTime, kDosDate, 0) != 0)
            return abandon(ArchiveError::zip(archive_error_text(z)));
    }
    struct Tracker {
        const std::vector<double>* ends;
        std::size_t reported = 0;
        const std::function<void(std::size_t)>* on_file;
    } tracker{&ends, 0, &on_file};
    if (!files.empty() && on_file) {
        // libzip calls back when progress has moved by about 0.001, so one call can pass the ends
        // of several small files; the loop reports each count in turn. The 1e-9 absorbs rounding
        // in the fractions.
        zip_register_progress_callback_with_state(
            z, 0.001,
            [](zip_t*, double fraction, void* state) {
                auto* t = static_cast<Tracker*>(state);
                while (t->reported < t->ends->size() && (*t->ends)[t->reported] <= fraction + 1e-9) (*t->on_file)(++t->reported);
            },
            nullptr, &tracker);
    }
    // The archive is written here. Success frees z, which must not be touched again; after a
    // failure it is still valid, so its error can be read and abandon can discard it.
    if (zip_close(z) != 0) {
        auto* err = zip_get_error(z);
        bool io = zip_error_system_type(err) == ZIP_ET_SYS && zip_error_code_zip(err) != ZIP_ER_WRITE;
        auto text = std::string(zip_error_strerror(err));
        return abandon(io ? ArchiveError::io(text) : ArchiveError::zip(text));
    }
    // Reports the counts the callback did not reach, so on_file sees 1 to files.size() once each.
    // This comes before the move: a full count does not yet mean the archive is in place.
    if (on_file)
        while (tracker.reported < ends.size()) on_file(++tracker.reported);
    if (auto moved = folder->move(temp_name, target.filename().string(), files::Replace::Yes); !moved) {
        cleanup();
        return std::unexpected(folder_error(moved.error()));
    }
    return {};
}

}  // namespace orlenta::service_archive
