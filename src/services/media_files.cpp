/*
 * Brings a media file into the store: it copies the file under a fresh name or uses it where it
 * is, and makes a JPEG thumbnail for images. prepare_media_file runs these steps and, when one
 * fails, discards what was already placed before returning the error. hash_file reads the finished
 * copy again, so the recorded hash belongs to the stored bytes. make_thumbnail reads the header,
 * reserves its share of the decode budget, then decodes, shrinks and writes.
 */
#include "services/media_files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/uuid.hpp"
#include "services/decode_budget.hpp"
#include "services/media_image.hpp"

namespace orlenta::media_files {
namespace fs = std::filesystem;
using db::RepoError;

namespace {

constexpr std::size_t kHashBlock = 65536;
constexpr const char* kUnreadableImage = "No se pudo leer la imagen: ";

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

RepoError errno_error(int err) { return RepoError::io(std::error_code(err, std::generic_category())); }

// Copies with the system's file copy, then hashes the copy itself, so the row describes the file
// in the store even when the source changed after it was first hashed. A name already taken is
// someone else's file and stays.
db::RepoResult<HashedFile> copy_then_hash(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (!fs::copy_file(source, target, fs::copy_options::none, ec) || ec) {
        // Taken before the cleanup reuses ec. A copy that reports false without an error code
        // still counts as an input/output failure.
        auto error = RepoError::io(ec ? ec : std::make_error_code(std::errc::io_error));
        if (ec != std::errc::file_exists) fs::remove(target, ec);
        return std::unexpected(error);
    }
    auto hashed = hash_file(target);
    // A copy that cannot be read back is removed, and the caller gets the hashing error rather
    // than the removal's.
    if (!hashed) fs::remove(target, ec);
    return hashed;
}

}  // namespace

db::RepoResult<HashedFile> hash_file(const fs::path& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is refused below.
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return std::unexpected(errno_error(errno));
    struct stat info {};
    // The open descriptor is examined rather than the path, so the file checked is the one read
    // below even if the name is replaced meanwhile.
    if (::fstat(file.fd, &info) != 0) return std::unexpected(errno_error(errno));
    if (S_ISDIR(info.st_mode)) return std::unexpected(errno_error(EISDIR));
    if (!S_ISREG(info.st_mode)) return std::unexpected(RepoError::io("no es un archivo normal"));
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    media::ContentHasher hasher;
    std::vector<unsigned char> buffer(kHashBlock);
    while (true) {
        auto got = ::read(file.fd, buffer.data(), buffer.size());
        if (got < 0) {
            // A signal interrupted the read before it delivered anything, so it is simply
            // repeated.
            if (errno == EINTR) continue;
            return std::unexpected(errno_error(errno));
        }
        if (got == 0) break;
        hasher.update({buffer.data(), static_cast<std::size_t>(got)});
    }
    return hasher.finish();
}

std::expected<ThumbnailOutcome, std::string> make_thumbnail(const fs::path& image, const fs::path& thumbnail) {
    auto reader = open_image_reader(image);
    if (!reader) return std::unexpected(reader.error());
    auto size = read_image_dimensions(*reader);
    if (!size) return std::unexpected(kUnreadableImage + size.error());
    ThumbnailOutcome outcome{size->width, size->height, false};
    // Too many pixels is no error: the caller still gets the size, with thumbnail_written left
    // false.
    if (!media::thumbnail_allowed(size->width, size->height)) return outcome;
    // The header's size decides the thumbnail's; the decoder may shrink a JPEG on the way, to
    // no less than twice the thumbnail so the final filter still has detail to average.
    auto fit = media::thumbnail_size(size->width, size->height);
    // For a 4000 × 3000 picture with a 360 × 270 thumbnail this asks for at least 720 × 540. A
    // small picture is not asked for more than its own size.
    Dimensions twice{std::min(size->width, fit.width * 2), std::min(size->height, fit.height * 2)};
    // Decodes on other threads wait while this one holds more than the budget leaves them.
    auto cost = decode_cost(*reader, twice);
    if (!cost) return std::unexpected(kUnreadableImage + cost.error());
    // decode_image refuses a cost above the memory limit, so reserving more than that would only
    // keep other decodes waiting. The reservation lasts until this function returns.
    auto hold = decode_budget().reserve(std::min(*cost, reader->memory_limit));
    auto decoded = decode_image(*reader, twice);
    if (!decoded) return std::unexpected(kUnreadableImage + decoded.error());
    // The header gives the size before orientation, the decoder the size after it. A header of
    // 4000 × 3000 with a decoded 540 × 720 means a quarter turn. Only the shapes are compared,
    // because the decoded picture may be smaller.
    bool turned = (decoded->width < decoded->height && size->width > size->height) ||
                  (decoded->width > decoded->height && size->width < size->height);
    if (turned) fit = media::thumbnail_size(size->height, size->width);  // orientation tag of a quarter turn
    auto small = resize_triangle(*decoded, fit.width, fit.height);
    // Frees the large picture before the JPEG encoder needs memory of its own.
    decoded->pixels = {};
    if (auto written = write_jpeg(small, thumbnail, 75); !written) return std::unexpected(written.error());
    outcome.thumbnail_written = true;
    return outcome;
}

db::RepoResult<PreparedMedia> prepare_media_file(const fs::path& media_dir, const fs::path& source,
                                                 std::optional<std::string> name, bool copy, MediaKind kind,
                                                 const HashedFile& hashed) {
    std::error_code ec;
    fs::create_directories(media_dir, ec);
    if (ec) return std::unexpected(RepoError::io(ec));
    auto extension = media::lower_extension(source);
    // The same UUID names the copy and the thumbnail; a file left in place uses it for the
    // thumbnail alone.
    auto uuid = new_uuid_v4();
    PreparedMedia prepared;
    prepared.content_hash = hashed.content_hash;
    prepared.size_bytes = hashed.size_bytes;
    prepared.kind = kind;
    prepared.name = name ? std::move(*name) : media::display_name_for(source);
    if (copy) {
        prepared.stored_path = media_dir / (extension.empty() ? uuid : uuid + "." + extension);
        auto copied = copy_then_hash(source, prepared.stored_path);
        if (!copied) return std::unexpected(copied.error());
        prepared.content_hash = copied->content_hash;
        prepared.size_bytes = copied->size_bytes;
        prepared.owns_file = true;
    } else {
        prepared.stored_path = source;
    }
    // Videos stop here, with neither thumbnail nor dimensions filled in.
    if (kind == MediaKind::Video) return prepared;

    auto thumbs = media_dir / "thumbs";
    fs::create_directories(thumbs, ec);
    if (ec) {
        auto error = RepoError::io(ec);
        discard_prepared_media(std::move(prepared));
        return std::unexpected(error);
    }
    auto thumb_path = thumbs / (uuid + ".jpg");
    auto outcome = make_thumbnail(prepared.stored_path, thumb_path);
    if (!outcome) {
        // The thumbnail's path is not yet recorded in prepared, so discarding that would not reach
        // it.
        fs::remove(thumb_path, ec);
        discard_prepared_media(std::move(prepared));
        return std::unexpected(RepoError::message(outcome.error()));
    }
    if (outcome->thumbnail_written) prepared.thumb_path = thumb_path;
    prepared.width = outcome->width;
    prepared.height = outcome->height;
    return prepared;
}

bool is_store_entry(const fs::path& stored, const fs::path& folder) {
    if (!stored.is_absolute() || !folder.is_absolute()) return false;
    auto name = stored.filename();
    // A path that ends in a slash has an empty file name.
    if (name.empty() || name == "." || name == "..") return false;
    // Adding "x" and taking the parent drops a trailing slash, so "/m/" and "/m" match the same
    // entries. The second test refuses "." and ".." pieces even when the folder is spelled with
    // them. Both compare text only and do not follow links.
    return stored.parent_path() == (folder / "x").parent_path() && stored.lexically_normal() == stored;
}

}  // namespace orlenta::media_files
