/*
 * Turns errno, error_code and libzip failures into BackupError, and feeds files on disk to libzip
 * through a callback. file_source only records the path; libzip later calls the callback to open,
 * read and close the file while it writes the archive, so at most one chunk is asked for at a
 * time.
 */
#include "services/backup_zip.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orlenta::backup {
namespace {

// State of one source. libzip holds it from a successful file_source call until it sends
// ZIP_SOURCE_FREE, which deletes it.
struct FileSource {
    std::filesystem::path path;
    std::uint64_t size = 0;
    bool report_size = true;
    std::shared_ptr<SourceFault> fault;
    int fd = -1;
    zip_error_t error{};
};

zip_int64_t fail(FileSource& source, int zip_code, int err) {
    // Only the first error is kept, so a later failure cannot hide the cause.
    if (source.fault && source.fault->err == 0) source.fault->err = err;
    zip_error_set(&source.error, zip_code, err);
    return -1;
}

zip_int64_t read_some(FileSource& source, void* data, zip_uint64_t length) {
    for (;;) {
        ssize_t got = ::read(source.fd, data, length);
        // 0 is passed on as well and tells libzip that the file has ended.
        if (got >= 0) return got;
        if (errno != EINTR) return fail(source, ZIP_ER_READ, errno);
    }
}

zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<FileSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source.fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (source.fd < 0) return fail(source, ZIP_ER_OPEN, errno);
        return 0;
    case ZIP_SOURCE_READ:
        return read_some(source, data, length);
    case ZIP_SOURCE_CLOSE:
        if (source.fd >= 0) ::close(source.fd);
        source.fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // Without the valid flag libzip treats the size as unknown.
        if (source.report_size) {
            st->size = source.size;
            st->valid |= ZIP_STAT_SIZE;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_FREE:
        if (source.fd >= 0) ::close(source.fd);
        zip_error_fini(&source.error);
        delete &source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list ends at -1. Seeking is not offered, so libzip can only read the file from start
        // to end.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

BackupError io_error(int err) { return {BackupError::Kind::Io, std::strerror(err)}; }
BackupError io_error(const std::error_code& ec) { return {BackupError::Kind::Io, ec.message()}; }
BackupError zip_error(zip_t* archive) { return {BackupError::Kind::Zip, zip_strerror(archive)}; }

BackupError zip_error_code(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to `error`, so the result is built before zip_error_fini releases it.
    BackupError out{BackupError::Kind::Zip, zip_error_strerror(&error)};
    zip_error_fini(&error);
    return out;
}

zip_source_t* file_source(zip_t* archive, const std::filesystem::path& path, std::uint64_t size, bool report_size,
                          std::shared_ptr<SourceFault> fault) {
    auto* state = new FileSource{path, size, report_size, std::move(fault)};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(archive, callback, state);
    // A failed creation never took the state over, so it is freed here.
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}

}  // namespace orlenta::backup
