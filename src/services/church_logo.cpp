/*
 * Checks a PNG or SVG logo, copies it into the church folder under a new name and puts it in the
 * stored profile. import_logo drives the path: copy_checked_logo tests the file and writes the
 * copy, then the profile is loaded and stored over one connection, and last come the deletions.
 * That order matters, because the file a profile names must stay on disk until another name has
 * been stored. checked_stored_logo runs the same two checks, check_png and check_svg_file, on a
 * logo that is already recorded.
 */
#include "services/church_logo.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <zlib.h>

#include "base/log.hpp"
#include "base/system_error_text.hpp"
#include "base/uuid.hpp"
#include "core/app_state.hpp"
#include "db/church_repo.hpp"
#include "domain/svg_logo.hpp"

namespace orlenta::church_logo {
namespace {

namespace fs = std::filesystem;

const char* kWrongKind = "El logo debe ser un archivo PNG o SVG";
// What follows "El PNG está dañado: ".
constexpr std::string_view kNoSignature = "no empieza con la firma de un PNG";
constexpr std::string_view kNoReader = "este sistema no tiene lector de PNG";
constexpr std::string_view kHeaderEndsEarly = "el archivo termina antes de la cabecera";
constexpr std::string_view kHeaderDamaged = "la cabecera no es válida";
constexpr std::string_view kHeaderUnreadable = "no se pudo leer la cabecera";
constexpr std::string_view kNoPixels = "la imagen no tiene píxeles";

AppError message(std::string text) { return AppError::message(std::move(text)); }

// Owns one descriptor, so each early return of the functions below closes it. A negative number
// from a failed open is held too and not closed. Copying is deleted because two owners would close
// the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The lower-cased extension of the path's file name; none for "logo", ".png" or "..".
std::optional<std::string> extension_of(const fs::path& path) {
    auto name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    auto dot = name.rfind('.');
    // A dot in first place marks a hidden file, not an extension. A name that ends in a dot, such
    // as "logo.", gives an empty extension rather than none.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    auto ext = name.substr(dot + 1);
    // std::tolower is undefined for negative values, which the bytes of an accented letter are
    // where char is signed; hence the cast to unsigned char first.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

AppResult<std::uint64_t> size_of(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return std::unexpected(message("No se pudo leer el archivo: " + system_error_text_es(ec.value())));
    return size;
}

AppResult<void> ensure_folder(const fs::path& dir) {
    std::error_code ec;
    // A folder that already exists is no error here, so repeated imports pass.
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(message(system_error_text_es(ec.value())));
    return {};
}

AppResult<Dimensions> check_png(const fs::path& source) {
    // The size is tested before the file is opened; a file of exactly the limit, 10485760 bytes,
    // still passes.
    if (ORLENTA_TRY(size_of(source)) > kMaxPngBytes) return std::unexpected(message("El PNG pesa más de 10 MB"));
    Fd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(message(system_error_text_es(errno)));
    char head[16];
    // Sixteen bytes cover the longest signature identify_format looks at, which ends at byte 12. A
    // shorter file gives fewer bytes, and the view below is cut to the number really read.
    ssize_t got = ::pread(fd.get(), head, sizeof head, 0);
    if (got < 0) return std::unexpected(message(system_error_text_es(errno)));
    auto format = identify_format(std::string_view(head, static_cast<std::size_t>(got)));
    // Unknown is let through on purpose: read_png_dimensions then gives the precise reason. A JPEG
    // renamed to .png stops here, while a text file renamed so goes on and is reported as lacking
    // the signature.
    if (format != ImageFormat::Png && format != ImageFormat::Unknown)
        return std::unexpected(message("El archivo no es un PNG válido"));
    auto size = read_png_dimensions(source);
    if (!size) return std::unexpected(message("El PNG está dañado: " + size.error()));
    // One side is widened to 64 bits before multiplying. In 32 bits, 65536 x 65536 would wrap to 0
    // and pass the limit.
    if (static_cast<std::uint64_t>(size->width) * size->height > church::kMaxPngPixels)
        return std::unexpected(message("El PNG es demasiado grande (máximo 25 megapíxeles)"));
    return *size;
}

// UTF-8 that may hold NUL bytes, which the SVG check itself refuses; the NULs of a UTF-16 text
// without a byte order mark ("<\0s\0" or "\0<\0s") make it no UTF-8 here.
bool is_utf8(std::string_view text) {
    // The lengths are given by hand because a view built from the bare literal would stop at its
    // first NUL.
    if (text.starts_with(std::string_view("<\0", 2)) || text.starts_with(std::string_view("\0<", 2))) return false;
    // g_utf8_validate refuses a NUL inside the length it is given, so the text is tested in the
    // pieces between NULs. For "ab\0c" it sees "ab", three bytes are dropped, then it sees "c".
    while (!text.empty()) {
        auto nul = std::min(text.find('\0'), text.size());
        if (!g_utf8_validate(text.data(), static_cast<gssize>(nul), nullptr)) return false;
        // Without a NUL, nul equals the size and nul + 1 would run past the end, which
        // remove_prefix does not allow; the min drops just what is left.
        text.remove_prefix(std::min(nul + 1, text.size()));
    }
    return true;
}

// Tests size, then encoding, then the SVG itself. The result carries the content to store, so
// copy_checked_logo writes what came out of the check and does not read the source a second time.
AppResult<SvgLogo> check_svg_file(const fs::path& source) {
    if (ORLENTA_TRY(size_of(source)) > kMaxSvgBytes) return std::unexpected(message("El SVG pesa más de 2 MB"));
    std::ifstream in(source, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return std::unexpected(message("El SVG debe estar en UTF-8"));
    if (!is_utf8(text)) return std::unexpected(message("El SVG debe estar en UTF-8"));
    auto logo = check_svg(text);
    if (!logo) return std::unexpected(message(logo.error()));
    return std::move(*logo);
}

AppResult<void> write_new_file(const fs::path& path, std::string_view content) {
    // O_EXCL makes the open fail if the name already exists, so an existing file is never
    // overwritten.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) return std::unexpected(message(system_error_text_es(errno)));
    while (!content.empty()) {
        // A write may take only part of the content; the part taken is cut off and the loop goes
        // on with the rest. An error midway leaves a partial file, which the caller has to remove.
        ssize_t n = ::write(fd.get(), content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(message(system_error_text_es(errno)));
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

void remove_quietly(const fs::path& path) {
    // The error code overload keeps remove from throwing, and its outcome is dropped: this runs as
    // cleanup, where the caller already has its result.
    std::error_code ec;
    fs::remove(path, ec);
}

// -1 means that no size has been reported yet; the read loop in read_png_dimensions goes on for as
// long as width is negative.
struct SizeProbe {
    int width = -1;
    int height = -1;
};

// Runs inside gdk_pixbuf_loader_write once the header has been understood. The data pointer is the
// probe on the stack of read_png_dimensions, which outlives the loader.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* probe = static_cast<SizeProbe*>(data);
    probe->width = width;
    probe->height = height;
    // A zero size makes the loader stop before it makes a picture buffer.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// PNG stores its numbers with the highest byte first: 00 00 04 00 gives 1024. The casts come
// before the shifts because a byte would otherwise become a signed int, and shifting it by 24
// could reach the sign bit.
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The PNG reader refuses any side above 1,000,000 pixels as a limit of its own, not as damage.
// Such a header is read here, checked field by field, and judged by the pixel count like any other.
std::optional<Dimensions> wide_png_header(int fd) {
    constexpr std::uint32_t kReaderSideLimit = 1000000;
    // 8 bytes of signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of data and 4 of
    // checksum make 33.
    unsigned char head[33];
    // pread takes its own offset, so it does not matter how far the loader loop has already moved
    // through the descriptor.
    if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return std::nullopt;
    if (std::memcmp(head, "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) != 0) return std::nullopt;
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, but not its
    // length; the stored value follows at 29.
    if (crc32(crc32(0, nullptr, 0), head + 12, 17) != be32(head + 29)) return std::nullopt;
    Dimensions size{be32(head + 16), be32(head + 20)};
    unsigned depth = head[24], colour = head[25];
    // Each PNG colour type allows its own bit depths: 0 is grey, 3 is a palette, and 2, 4 and 6
    // are the types with several channels per pixel.
    bool depth_fits = colour == 0   ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                      : colour == 3 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                      : (colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16);
    // The three bytes are the compression, filter and interlace methods; PNG defines only 0 for
    // the first two, and 0 or 1 for the last.
    if (!depth_fits || head[26] != 0 || head[27] != 0 || head[28] > 1) return std::nullopt;
    if (size.width == 0 || size.height == 0 || size.width > 0x7fffffffu || size.height > 0x7fffffffu) return std::nullopt;
    // With both sides within the reader's limit, its refusal had some other cause, which must
    // stand. A header of 2000000 x 10 goes on and is returned: 20 million pixels, under the 25
    // megapixels that check_png names as its maximum.
    if (size.width <= kReaderSideLimit && size.height <= kReaderSideLimit) return std::nullopt;
    return size;
}

// Why the picture reader gave up, in the operator's language. Its own text (English, or
// whatever its catalogue holds) only goes to the log, for support.
std::string reader_failure(const GError* error) {
    if (!error) return std::string(kHeaderUnreadable);
    // GError codes are numbered separately in each domain, so the code can be compared only after
    // the domain is known.
    if (error->domain != GDK_PIXBUF_ERROR) return std::string(kHeaderUnreadable);
    switch (error->code) {
    case GDK_PIXBUF_ERROR_CORRUPT_IMAGE: return std::string(kHeaderDamaged);
    case GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY: return "no hay memoria suficiente para leerlo";
    case GDK_PIXBUF_ERROR_UNKNOWN_TYPE:
    case GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION: return "el lector de PNG no admite esta variante";
    default: return std::string(kHeaderUnreadable);
    }
}

}  // namespace

// Compares fixed signatures at the start of the bytes and, for WebP and AVIF, at a later offset.
// Input that is empty or too short for a signature just fails to match it. Signatures with a NUL
// inside need an explicit length, or the view would end at the NUL.
ImageFormat identify_format(std::string_view b) {
    auto starts = [&](std::string_view magic) { return b.starts_with(magic); };
    if (starts("\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
    if (starts("\xff\xd8\xff")) return ImageFormat::Jpeg;
    if (starts("GIF87a") || starts("GIF89a")) return ImageFormat::Gif;
    // RIFF also opens other kinds of file, such as WAV, so bytes 8 to 11 decide. The size is
    // tested first because substr throws when its start lies past the end.
    if (starts("RIFF") && b.size() >= 12 && b.substr(8, 4) == "WEBP") return ImageFormat::WebP;
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return ImageFormat::Tiff;
    if (starts("DDS ")) return ImageFormat::Dds;
    if (starts("BM")) return ImageFormat::Bmp;
    if (starts(std::string_view("\0\0\1\0", 4))) return ImageFormat::Ico;
    if (starts("#?RADIANCE") || starts("#?RGBE")) return ImageFormat::Hdr;
    if (b.size() >= 12 && b.substr(4, 8) == "ftypavif") return ImageFormat::Avif;
    if (starts("\x76\x2f\x31\x01")) return ImageFormat::Exr;
    if (starts("qoif")) return ImageFormat::Qoi;
    if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return ImageFormat::Pnm;
    if (starts("farbfeld")) return ImageFormat::Farbfeld;
    return ImageFormat::Unknown;
}

std::expected<Dimensions, std::string> read_png_dimensions(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(system_error_text_es(errno));
    unsigned char signature[8];
    // Read with pread, so the file offset stays at 0 and the loop below gives the loader the
    // signature as well.
    ssize_t got = ::pread(fd.get(), signature, sizeof signature, 0);
    if (got < 0) return std::unexpected(system_error_text_es(errno));
    if (got != static_cast<ssize_t>(sizeof signature) || std::memcmp(signature, "\x89PNG\r\n\x1a\n", sizeof signature) != 0)
        return std::unexpected(std::string(kNoSignature));
    GError* error = nullptr;
    // Naming the type makes GdkPixbuf use its PNG reader instead of guessing a format from the
    // content.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
    if (!loader) {
        g_clear_error(&error);
        return std::unexpected(std::string(kNoReader));
    }
    SizeProbe probe;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &probe);
    std::string failure;
    guchar buffer[4096];
    // Feeds the loader up to 4096 bytes at a time and stops at the first reported size, so the
    // rest of a large image is not read. End of file, a read error or a refusal by the loader also
    // end the loop.
    while (probe.width < 0) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = system_error_text_es(errno);
            break;
        }
        if (n == 0) break;
        if (!gdk_pixbuf_loader_write(loader, buffer, static_cast<gsize>(n), &error)) break;
    }
    // Every byte given without a size: the file ends before its header does, whatever the reader
    // says on closing ("premature end of file").
    bool ended_early = probe.width < 0 && failure.empty() && !error;
    // A loader has to be closed before its last reference goes. The reason for a failure is
    // already settled, so an error on closing is not collected.
    gdk_pixbuf_loader_close(loader, nullptr);
    // Copied now because g_clear_error frees the message.
    std::string reader_text = error ? error->message : "";
    if (ended_early) failure = std::string(kHeaderEndsEarly);
    else if (probe.width < 0 && failure.empty()) failure = reader_failure(error);
    g_clear_error(&error);
    g_object_unref(loader);
    // The probe decides, not the error: the zero size set in the callback can make the loader
    // report a failure even though the header was good.
    if (probe.width <= 0 || probe.height <= 0) {
        if (auto wide = wide_png_header(fd.get())) return *wide;
        if (!reader_text.empty()) log::info("orlenta_lib::church", "lector de PNG: " + reader_text);
        // The reason is still empty only when a size was reported with a side of zero; the other
        // paths have filled it by now.
        return std::unexpected(failure.empty() ? std::string(kNoPixels) : failure);
    }
    return Dimensions{static_cast<std::uint32_t>(probe.width), static_cast<std::uint32_t>(probe.height)};
}

std::string new_logo_name(std::string_view extension) {
    return "logo-" + new_uuid_v4() + "." + std::string(extension);
}

// The extension picks which check runs, and the check then goes by the content. The folder is
// created only after the check, so a refused file leaves nothing behind.
AppResult<church::ChurchLogo> copy_checked_logo(const fs::path& church_dir, const fs::path& source) {
    auto ext = extension_of(source);
    if (!ext || (*ext != "png" && *ext != "svg")) return std::unexpected(message(kWrongKind));
    if (*ext == "png") {
        auto size = ORLENTA_TRY(check_png(source));
        ORLENTA_TRY(ensure_folder(church_dir));
        auto name = new_logo_name("png");
        std::error_code ec;
        // With copy_options::none an existing target is an error and is not replaced.
        fs::copy_file(source, church_dir / name, fs::copy_options::none, ec);
        if (ec) {
            remove_quietly(church_dir / name);
            return std::unexpected(message(system_error_text_es(ec.value())));
        }
        return church::ChurchLogo{name, size.width, size.height, church::LogoFormat::Png};
    }
    auto svg = ORLENTA_TRY(check_svg_file(source));
    ORLENTA_TRY(ensure_folder(church_dir));
    auto name = new_logo_name("svg");
    if (auto written = write_new_file(church_dir / name, svg.content); !written) {
        remove_quietly(church_dir / name);
        return std::unexpected(written.error());
    }
    return church::ChurchLogo{name, svg.width, svg.height, church::LogoFormat::Svg};
}

AppResult<church::ChurchProfile> import_logo(const fs::path& church_dir, const fs::path& source, AppState& state) {
    auto logo = ORLENTA_TRY(copy_checked_logo(church_dir, source));
    // Declared outside the lambda so that the old files are deleted after the work on the
    // connection is over and the new record is stored.
    std::optional<std::string> previous, dropped;
    auto stored = with_main_connection(state, [&](db::Connection& conn) -> AppResult<church::ChurchProfile> {
        auto loaded = db::church_repo::load_profile_for_update(conn);
        if (!loaded) return std::unexpected(db::to_app_error(loaded.error()));
        auto& profile = loaded->profile;
        if (profile.logo) previous = profile.logo->file;
        dropped = loaded->dropped_file;
        profile.logo = logo;
        ORLENTA_TRY(db::church_repo::store_profile(conn, profile));
        return std::move(profile);
    });
    // The new name was not stored, so nothing refers to the new copy and it goes; the previous
    // file stays untouched.
    if (!stored) {
        remove_quietly(church_dir / logo.file);
        return stored;
    }
    // An empty optional also differs from the new name and reaches remove_logo_file, which does
    // nothing with it. The comparison keeps the file just imported from being deleted.
    for (const auto& old : {previous, dropped})
        if (old != logo.file) remove_logo_file(church_dir, old);
    return stored;
}

void remove_logo_file(const fs::path& church_dir, const std::optional<std::string>& file) {
    // The name is tested before joining because the path operator drops church_dir altogether when
    // its right side is absolute.
    if (file && church::is_plain_file_name(*file)) remove_quietly(church_dir / *file);
}

std::optional<church::ChurchLogo> checked_stored_logo(const fs::path& church_dir, const church::ChurchLogo& logo) {
    if (!church::logo_is_usable(logo)) return std::nullopt;
    auto path = church_dir / logo.file;
    auto refuse = [&](const std::string& why) -> std::optional<church::ChurchLogo> {
        log::warn("orlenta_lib::commands::church", "logo «" + logo.file + "» no se muestra: " + why);
        return std::nullopt;
    };
    std::error_code ec;
    // symlink_status describes the link itself and not its target, so even a link to a good PNG,
    // or to nothing, is seen as a link and refused below.
    auto status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return logo;
    // Only a file of the church folder itself: a link could point anywhere.
    if (!fs::is_regular_file(status)) return refuse("no es un archivo de la carpeta church");
    if (logo.format == church::LogoFormat::Png) {
        auto size = check_png(path);
        if (!size) return refuse(size.error().detail);
        // The size comes from the file and replaces the recorded one, which may differ from what
        // is on disk.
        return church::ChurchLogo{logo.file, size->width, size->height, logo.format};
    }
    auto svg = check_svg_file(path);
    if (!svg) return refuse(svg.error().detail);
    return church::ChurchLogo{logo.file, svg->width, svg->height, logo.format};
}

}  // namespace orlenta::church_logo
