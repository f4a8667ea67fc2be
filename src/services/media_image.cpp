/*
 * Reads picture sizes from PNG, JPEG, GIF, BMP and WebP headers, estimates what decoding will
 * need, decodes to packed RGB, scales, and saves JPEG files. open_image_reader settles the format,
 * and the later reading steps follow it through the ImageReader. read_header looks at headers
 * without decoding, which keeps read_image_dimensions and decode_cost cheap. decode_image works
 * out the cost again and refuses what exceeds the reader's limit before it turns to libwebp or
 * gdk-pixbuf. Each step opens the file anew, and nothing is remembered between calls.
 */
#include "services/media_image.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "domain/media.hpp"

namespace orlenta::media_files {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kChunk = 65536;
constexpr const char* kTooLarge = "la imagen necesita más de 1 GiB de memoria para decodificarse";

// Gives back the one reference that a GPtr owns.
template <class T>
struct GUnref {
    void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Each test checks the length first, so a short or empty file fails the comparison instead of
// being read past its end. The two-letter BMP mark, the weakest of them, is tried last.
std::optional<ImageFormat> sniff(const unsigned char* b, std::size_t n) {
    if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
    if (n >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return ImageFormat::Jpeg;
    if (n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) return ImageFormat::Gif;
    if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0) return ImageFormat::Webp;
    if (n >= 2 && b[0] == 'B' && b[1] == 'M') return ImageFormat::Bmp;
    return std::nullopt;
}

std::optional<ImageFormat> format_for_extension(const fs::path& path) {
    auto ext = media::lower_extension(path);
    if (ext == "png") return ImageFormat::Png;
    if (ext == "jpg" || ext == "jpeg") return ImageFormat::Jpeg;
    if (ext == "gif") return ImageFormat::Gif;
    if (ext == "bmp") return ImageFormat::Bmp;
    if (ext == "webp") return ImageFormat::Webp;
    return std::nullopt;
}

// These are gdk-pixbuf's names for its loaders. WebP does not come this way, because decode_image
// sends it to libwebp.
const char* loader_type(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "png";
        case ImageFormat::Jpeg: return "jpeg";
        case ImageFormat::Gif: return "gif";
        case ImageFormat::Bmp: return "bmp";
        case ImageFormat::Webp: break;
    }
    return "webp";
}

// PNG and JPEG store the high byte first, GIF and BMP the low byte: the bytes 01 02 are 258 to
// be16 and 513 to le16. The caller must have made sure that the bytes are there.
std::uint32_t be16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t be32(const unsigned char* p) { return (be16(p) << 16) | be16(p + 2); }
std::uint32_t le16(const unsigned char* p) { return (std::uint32_t(p[1]) << 8) | p[0]; }
std::uint32_t le32(const unsigned char* p) { return (le16(p + 2) << 16) | le16(p); }

std::expected<std::vector<unsigned char>, std::string> read_prefix(const fs::path& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(errno_text(errno));
    std::vector<unsigned char> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // A file shorter than count sets only the end and fail bits; the bad bit means a real read
    // error.
    if (in.bad()) return std::unexpected(errno_text(errno));
    // A short file is returned at its real length, so callers check the size before indexing.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The size from the frame header, and whether the decoder will keep every coefficient of the
// picture: it does for a progressive frame and for a first scan without every component.
std::expected<ImageHeader, std::string> jpeg_header(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(errno_text(errno));
    unsigned char head[2];
    if (!in.read(reinterpret_cast<char*>(head), 2) || head[0] != 0xff || head[1] != 0xd8)
        return std::unexpected("cabecera JPEG no válida");
    std::optional<ImageHeader> header;
    bool progressive = false;
    // Steps from marker to marker until the first scan after the frame header. A segment's length
    // includes its own two bytes, which is why they are subtracted from each skip.
    while (in) {
        int c = in.get();
        // Before the frame header, a byte other than 0xff means the structure is broken. After it
        // the size is already known, so the walk just ends.
        if (c != 0xff && !header) return std::unexpected("marcador JPEG no válido");
        if (c != 0xff) break;
        int marker;
        // Extra 0xff bytes may pad the space before a marker code.
        do marker = in.get();
        while (marker == 0xff);
        if (marker == EOF) break;
        // These markers stand alone with no length after them: a start of image, 0x01 and the
        // restart markers 0xd0 to 0xd7.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
        if (marker == 0xd9) break;
        unsigned char len[2];
        if (!in.read(reinterpret_cast<char*>(len), 2)) break;
        auto length = be16(len);
        // The length is unsigned, so a value below 2 would wrap to a huge skip further down.
        if (length < 2) return std::unexpected("segmento JPEG no válido");
        // The codes 0xc0 to 0xcf open a frame, except 0xc4, 0xc8 and 0xcc, which serve other
        // purposes in the format.
        bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (sof && !header) {
            unsigned char frame[6];
            if (length < 8) return std::unexpected("segmento JPEG no válido");
            if (!in.read(reinterpret_cast<char*>(frame), 6)) break;
            // The six bytes are sample precision, height, width and component count, with height
            // before width. The bytes 08 0b b8 0f a0 03 give 4000 × 3000 and three planes. The
            // planes start as all kept, until the scan below shows otherwise.
            header = ImageHeader{{be16(frame + 3), be16(frame + 1)}, frame[5], false};
            progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            // Two length bytes and six frame bytes have been read; the rest describes the single
            // components and is not needed.
            in.seekg(length - 8, std::ios::cur);
        } else if (marker == 0xda && header) {
            int components = in.get();
            // A non-progressive picture whose first scan holds all components can be decoded as it
            // is read, so no planes are kept. If the file ends here, get returns -1 and the larger
            // estimate stays.
            if (!progressive && components >= int(header->coefficient_planes)) header->coefficient_planes = 0;
            return *header;
        } else {
            in.seekg(length - 2, std::ios::cur);
        }
    }
    if (header) return *header;  // no scan found: counted as one that keeps everything
    return std::unexpected("el archivo JPEG no tiene tamaño de imagen");
}

std::expected<ImageHeader, std::string> read_header(const ImageReader& reader) {
    if (reader.format == ImageFormat::Jpeg) return jpeg_header(reader.path);
    // The fixed fields used below end by byte 26; the rest of the prefix is there for the WebP
    // parser.
    auto head = read_prefix(reader.path, 4096);
    if (!head) return std::unexpected(head.error());
    const auto& b = *head;
    switch (reader.format) {
        case ImageFormat::Png:
            // These 24 bytes hold the signature, then the length and name of the first chunk, then
            // width and height. The format requires IHDR to come first.
            if (b.size() < 24 || std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(&b[12], "IHDR", 4) != 0)
                return std::unexpected("cabecera PNG no válida");
            return ImageHeader{{be32(&b[16]), be32(&b[20])}};
        case ImageFormat::Gif:
            if (b.size() < 10 || std::memcmp(b.data(), "GIF8", 4) != 0) return std::unexpected("cabecera GIF no válida");
            // This is the size of the logical screen, of which a single frame may cover just a
            // part.
            return ImageHeader{{le16(&b[6]), le16(&b[8])}};
        case ImageFormat::Bmp: {
            if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return std::unexpected("cabecera BMP no válida");
            // A header size of 12 marks the old BMP form with 16-bit sides; the other forms use
            // signed 32-bit ones.
            if (le32(&b[14]) == 12) return ImageHeader{{le16(&b[18]), le16(&b[20])}};
            auto height = static_cast<std::int32_t>(le32(&b[22]));
            auto width = static_cast<std::int32_t>(le32(&b[18]));
            // A negative height means that rows are stored from the top down, so -600 is a height
            // of 600. INT32_MIN has no positive counterpart in 32 bits and is refused before
            // std::abs sees it.
            if (width < 0 || height == INT32_MIN) return std::unexpected("cabecera BMP no válida");
            return ImageHeader{{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(std::abs(height))}};
        }
        case ImageFormat::Webp: {
            WebPBitstreamFeatures features;
            if (WebPGetFeatures(b.data(), b.size(), &features) != VP8_STATUS_OK) return std::unexpected("cabecera WebP no válida");
            ImageHeader header{{static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height)}};
            header.animated = features.has_animation != 0;
            return header;
        }
        case ImageFormat::Jpeg: break;
    }
    return std::unexpected("formato de imagen no reconocido");
}

// Widened before multiplying, since 65536 × 65536 already overflows 32 bits.
std::uint64_t pixels(Dimensions size) { return static_cast<std::uint64_t>(size.width) * size.height; }

// Bytes per pixel held at once, measured on the decoders we link. Picture loaders: the loader's
// picture (four bytes) and an oriented copy of it, or that picture and the RGB result. WebP: the
// decoder's own frame and alpha plane beside the RGB result; an animation adds the two canvases
// of the animation decoder. A JPEG: the loader's picture, its scaled copy, an oriented copy and
// the RGB result, at the size it decodes to.
constexpr std::uint64_t kPictureLoaderBytes = 8;
constexpr std::uint64_t kWebpStillBytes = 9;
constexpr std::uint64_t kWebpAnimationBytes = 13;
constexpr std::uint64_t kJpegOutputBytes = 12;
constexpr std::uint64_t kJpegCoefficientBytes = 2;  // per plane and pixel, when all are kept

// A JPEG decoder asked for a smaller picture halves the size while it stays at least that big.
std::uint64_t jpeg_output_pixels(Dimensions size, std::optional<Dimensions> at_least) {
    if (!at_least) return pixels(size);
    // Halving stops before a side falls below the request, so the output stays under about twice
    // that size, and the 16 leaves a margin for rounding. Asking 720 × 540 of a 4000 × 3000
    // picture gives a bound of 1456 × 1096, or 1,595,776 pixels instead of 12 million. A small
    // picture is counted at its own size.
    Dimensions bound{at_least->width * 2 + 16, at_least->height * 2 + 16};
    return std::min(pixels(size), pixels(bound));
}

// A size that cannot be read just lowers the estimate; read_whole reports the error when the
// decoding starts.
std::uint64_t file_size_or_zero(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// Copies the first three bytes of each pixel, which drops the alpha channel without blending and
// leaves out any padding at the row ends. The caller must already have checked for 8-bit samples
// and at least three channels.
RgbImage from_pixbuf(GdkPixbuf* pixbuf) {
    RgbImage out;
    out.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
    out.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
    out.pixels.resize(std::size_t(out.width) * out.height * 3);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        const guchar* row = data + std::size_t(y) * stride;
        std::uint8_t* dst = out.pixels.data() + std::size_t(y) * out.width * 3;
        for (std::uint32_t x = 0; x < out.width; ++x) std::memcpy(dst + x * 3, row + std::size_t(x) * channels, 3);
    }
    return out;
}

// Carries the limits to the two signal handlers and their findings back to decode_with_pixbuf. The
// handlers hold a plain pointer to it, so it must stay in place while the loader is being fed or
// closed.
struct LoaderWatch {
    std::uint64_t limit;
    std::optional<Dimensions> at_least;
    bool too_large = false;
    int rows_done = 0;  // the lowest row the decoder has filled, for truncated files
};

// Keeps the farthest lower edge: an update at row 100 with height 20 makes it 120, and a later
// update higher up does not lower it.
void on_area_updated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
    auto* watch = static_cast<LoaderWatch*>(data);
    watch->rows_done = std::max(watch->rows_done, y + height);
}

// A signal handler cannot make the loader's write fail, so it raises too_large and the feeding
// loop stops after that write.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto* watch = static_cast<LoaderWatch*>(data);
    // The loader's own picture alone, should the header read before disagree with the loader.
    if (pixels({std::uint32_t(std::max(width, 0)), std::uint32_t(std::max(height, 0))}) * 4 > watch->limit)
        watch->too_large = true;
    // A JPEG decoder can skip detail it would throw away: asked for a smaller picture, it
    // decodes at a fraction of the size, which makes thumbnails of camera photos much cheaper.
    if (watch->at_least && int(watch->at_least->width) < width && int(watch->at_least->height) < height)
        gdk_pixbuf_loader_set_size(loader, int(watch->at_least->width), int(watch->at_least->height));
}

// Feeds the file to a gdk-pixbuf loader piece by piece, then turns the finished picture upright
// and packs it as RGB. The smaller size applies to JPEG alone; other formats are decoded at full
// size.
std::expected<RgbImage, std::string> decode_with_pixbuf(const ImageReader& reader, std::optional<Dimensions> at_least) {
    GError* raw_error = nullptr;
    // Naming the type ties the decoding to the format the cost was estimated for, instead of
    // letting gdk-pixbuf choose from the contents.
    GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(loader_type(reader.format), &raw_error));
    if (!loader) {
        std::unique_ptr<GError, ErrorFree> error(raw_error);
        return std::unexpected(error ? std::string(error->message) : "formato de imagen no admitido");
    }
    LoaderWatch watch{reader.memory_limit, reader.format == ImageFormat::Jpeg ? at_least : std::nullopt};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &watch);
    g_signal_connect(loader.get(), "area-updated", G_CALLBACK(on_area_updated), &watch);
    std::ifstream in(reader.path, std::ios::binary);
    if (!in) return std::unexpected(errno_text(errno));
    std::vector<char> buffer(kChunk);
    // gdk-pixbuf wants a loader closed before its last reference goes. The closing error is
    // ignored, because an earlier failure is already being reported.
    auto fail = [&](std::string text) -> std::expected<RgbImage, std::string> {
        gdk_pixbuf_loader_close(loader.get(), nullptr);
        return std::unexpected(std::move(text));
    };
    // The last read usually comes up short and puts the stream in a failed state, but gcount still
    // counts its bytes. They are fed before the loop condition ends the loop.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        auto got = static_cast<gsize>(in.gcount());
        if (in.bad()) return fail(errno_text(errno));
        if (got == 0) break;
        if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(buffer.data()), got, &raw_error)) {
            // Takes ownership of the loader's error, so it is freed after its message has been
            // copied.
            std::unique_ptr<GError, ErrorFree> error(raw_error);
            return fail(error ? error->message : "datos de imagen dañados");
        }
        // Looked at after each piece, so a picture that proves too large is given up without
        // feeding the rest of the file.
        if (watch.too_large) return fail(kTooLarge);
    }
    // Closing makes the loader finish what it has buffered, so damage near the end of the file may
    // be reported only here.
    if (!gdk_pixbuf_loader_close(loader.get(), &raw_error)) {
        std::unique_ptr<GError, ErrorFree> error(raw_error);
        return std::unexpected(error ? std::string(error->message) : "datos de imagen dañados");
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (!pixbuf) return std::unexpected("datos de imagen incompletos");
    // The PNG loader closes a cut-off file without a word; its rows tell. (A GIF's first frame
    // may rightly cover only part of the picture.)
    if (reader.format == ImageFormat::Png && watch.rows_done < gdk_pixbuf_get_height(pixbuf))
        return std::unexpected("datos de imagen incompletos");
    // from_pixbuf copies three one-byte samples per pixel, so other layouts are refused first.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) < 3)
        return std::unexpected("formato de píxeles no admitido");
    // The result is either a turned copy or another reference to the same picture, and GPtr
    // releases it in both cases.
    GPtr<GdkPixbuf> oriented(gdk_pixbuf_apply_embedded_orientation(pixbuf));
    // Without an oriented picture, the one still owned by the loader is used as it is.
    if (!oriented) return from_pixbuf(pixbuf);
    // Releasing the loader here keeps the unturned picture, the turned one and the RGB result from
    // existing all at once. The pointer pixbuf must not be used after this.
    if (oriented.get() != pixbuf) loader.reset();  // a turned copy: the unturned picture goes first
    return from_pixbuf(oriented.get());
}

std::expected<std::vector<std::uint8_t>, std::string> read_whole(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return std::unexpected(ec.message());
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxWholeFileRead) return std::unexpected("el archivo pasa de 256 MB y no se lee completo");
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(errno_text(errno));
    std::vector<std::uint8_t> bytes(size);
    // A file that shrank after it was measured makes this read fail rather than leave zeros at the
    // end.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::unexpected("no se pudo leer el archivo completo");
    return bytes;
}

// The libwebp calls used here need the whole file in memory, which is why decode_cost adds the
// file's size for WebP. A still picture is decoded straight into the result; of an animation only
// the first frame is taken.
std::expected<RgbImage, std::string> decode_webp(const ImageReader& reader) {
    auto bytes = read_whole(reader.path);
    if (!bytes) return std::unexpected(bytes.error());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes->data(), bytes->size(), &features) != VP8_STATUS_OK)
        return std::unexpected("datos WebP dañados");
    Dimensions size{std::uint32_t(features.width), std::uint32_t(features.height)};
    RgbImage out{size.width, size.height, {}};
    if (!features.has_animation) {
        out.pixels.resize(std::size_t(size.width) * size.height * 3);
        // The rows are packed without padding, so the stride is three bytes times the width.
        if (!WebPDecodeRGBInto(bytes->data(), bytes->size(), out.pixels.data(), out.pixels.size(), int(size.width) * 3))
            return std::unexpected("datos WebP dañados");
        return out;
    }
    // This refers to the bytes without copying them. They are declared before the decoder and so
    // outlive it, as libwebp requires.
    WebPData data{bytes->data(), bytes->size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // The animation decoder offers only four-byte pixels. With RGBA the colours come first, so the
    // copy below takes three bytes and skips the fourth.
    options.color_mode = MODE_RGBA;
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                          WebPAnimDecoderDelete);
    WebPAnimInfo info;
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    // The frame points into the decoder's own canvas and must be copied while the decoder is
    // alive.
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || !WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
        return std::unexpected("animación WebP dañada");
    out.width = info.canvas_width;
    out.height = info.canvas_height;
    out.pixels.resize(std::size_t(out.width) * out.height * 3);
    for (std::size_t i = 0, n = std::size_t(out.width) * out.height; i < n; ++i)
        std::memcpy(&out.pixels[i * 3], frame + i * 4, 3);
    return out;
}

// The filter for one axis. Output o is the weighted sum of count[o] input samples starting at
// first[o], with its weights beginning at o * stride. resize_triangle uses one of these for the
// columns and one for the rows.
struct Taps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<float> weights;  // `support` weights per output, normalised
    // Slots set aside for each output. An output near an edge may use fewer, as its count says.
    std::size_t stride = 0;
};

// Gives each output pixel the input samples around its centre, with weights that fall evenly to
// zero at the distance support. When shrinking, support grows with the scale so that no input is
// skipped; when enlarging it stays at 1, which blends neighbouring samples. Both sizes must be
// above zero.
Taps triangle_taps(std::uint32_t in_size, std::uint32_t out_size) {
    double scale = double(in_size) / out_size;
    double support = std::max(1.0, scale);
    Taps taps;
    // The span from the rounded-down start to the rounded-up end holds at most this many samples,
    // so the weights of one output do not run into the next one's.
    taps.stride = static_cast<std::size_t>(std::ceil(support)) * 2 + 1;
    taps.first.resize(out_size);
    taps.count.resize(out_size);
    taps.weights.assign(std::size_t(out_size) * taps.stride, 0.0f);
    for (std::uint32_t o = 0; o < out_size; ++o) {
        // Going from 8 samples to 4, output 1 has its centre at 3 and support 2, so it takes
        // samples 1 to 4 with weights 0.25, 0.75, 0.75 and 0.25. Divided by their total of 2 they
        // become 0.125, 0.375, 0.375 and 0.125.
        double center = (o + 0.5) * scale;
        auto lo = static_cast<std::int64_t>(std::floor(center - support));
        auto hi = static_cast<std::int64_t>(std::ceil(center + support));
        // Positions outside the picture are dropped, not filled in. In the same case output 0
        // keeps samples 0 to 2 with weights 0.75, 0.75 and 0.25, and the division by 1.75 makes up
        // for the missing part.
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min<std::int64_t>(hi, in_size);
        double total = 0;
        float* w = &taps.weights[std::size_t(o) * taps.stride];
        std::uint32_t n = 0;
        for (auto i = lo; i < hi && n < taps.stride; ++i, ++n) {
            double weight = std::max(0.0, 1.0 - std::abs((i + 0.5 - center) / support));
            w[n] = float(weight);
            total += weight;
        }
        if (total <= 0) {  // cannot happen for sane sizes; keep the nearest sample
            w[0] = 1.0f;
            n = 1;
            total = 1;
        }
        // The weights of one output add up to 1, so an area of a single colour keeps its
        // brightness.
        for (std::uint32_t k = 0; k < n; ++k) w[k] = float(w[k] / total);
        taps.first[o] = static_cast<std::uint32_t>(lo);
        taps.count[o] = n;
    }
    return taps;
}

std::uint8_t clamp_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

std::expected<ImageReader, std::string> open_image_reader(const fs::path& path) {
    // sniff looks at no more than the first 12 bytes, so this prefix is enough.
    auto head = read_prefix(path, 16);
    if (!head) return std::unexpected(head.error());
    auto format = sniff(head->data(), head->size());
    // The contents win over the name: a PNG called photo.jpg is read as PNG. The extension counts
    // only when the first bytes match no known format.
    if (!format) format = format_for_extension(path);
    if (!format) return std::unexpected("formato de imagen no reconocido");
    return ImageReader{path, *format};
}

std::expected<Dimensions, std::string> read_image_dimensions(const ImageReader& reader) {
    auto header = read_header(reader);
    if (!header) return std::unexpected(header.error());
    // A successful answer has both sides above zero, so callers may divide by them.
    if (header->size.width == 0 || header->size.height == 0) return std::unexpected("la imagen no tiene píxeles");
    return header->size;
}

// Estimates the bytes held at the peak of decoding from the header alone, plus the file size for
// WebP. The answer holds for decode_image only when both are given the same at_least.
std::expected<std::uint64_t, std::string> decode_cost(const ImageReader& reader, std::optional<Dimensions> at_least) {
    auto header = read_header(reader);
    if (!header) return std::unexpected(header.error());
    if (header->size.width == 0 || header->size.height == 0) return std::unexpected("la imagen no tiene píxeles");
    auto all = pixels(header->size);
    switch (reader.format) {
        case ImageFormat::Jpeg: {
            // Coefficients are stored in whole blocks, so each side is rounded up generously. For
            // a progressive 4000 × 3000 picture with three planes this part is 3 * 2 * 4015 * 3015
            // = 72,631,350 bytes, and the output adds 19,149,312 when 720 × 540 is asked for. With
            // no planes kept, only the second part remains.
            Dimensions padded{header->size.width + 15, header->size.height + 15};
            return header->coefficient_planes * kJpegCoefficientBytes * pixels(padded) +
                   kJpegOutputBytes * jpeg_output_pixels(header->size, at_least);
        }
        case ImageFormat::Webp:
            return file_size_or_zero(reader.path) + (header->animated ? kWebpAnimationBytes : kWebpStillBytes) * all;
        case ImageFormat::Png:
        case ImageFormat::Gif:
        case ImageFormat::Bmp: break;
    }
    // These formats are decoded at full size, so at_least does not lower their cost.
    return kPictureLoaderBytes * all;
}

std::expected<RgbImage, std::string> decode_image(const ImageReader& reader, std::optional<Dimensions> at_least) {
    // Worked out here again, so the limit also holds for a caller that did not ask for the cost
    // first.
    auto cost = decode_cost(reader, at_least);
    if (!cost) return std::unexpected(cost.error());
    if (*cost > reader.memory_limit) return std::unexpected(kTooLarge);
    if (reader.format == ImageFormat::Webp) return decode_webp(reader);
    return decode_with_pixbuf(reader, at_least);
}

// Scales in two passes, first along the rows and then down the columns, which takes far fewer
// multiplications than one pass over a square of samples. The input must be packed RGB, as the
// decoders here produce it, and the sizes must be above zero.
RgbImage resize_triangle(const RgbImage& image, std::uint32_t width, std::uint32_t height) {
    if (image.width == width && image.height == height) return image;
    auto across = triangle_taps(image.width, width);
    auto down = triangle_taps(image.height, height);
    // Holds the new width at the old height: going from 720 × 540 to 360 × 270 it is 360 × 540.
    std::vector<std::uint8_t> middle(std::size_t(width) * image.height * 3);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.pixels.data() + std::size_t(y) * image.width * 3;
        std::uint8_t* dst = middle.data() + std::size_t(y) * width * 3;
        for (std::uint32_t x = 0; x < width; ++x) {
            const float* w = &across.weights[std::size_t(x) * across.stride];
            // triangle_taps cuts its range at the input size, so p stays inside this row for
            // count[x] pixels.
            const std::uint8_t* p = src + std::size_t(across.first[x]) * 3;
            float r = 0, g = 0, b = 0;
            for (std::uint32_t k = 0; k < across.count[x]; ++k, p += 3) {
                r += w[k] * p[0];
                g += w[k] * p[1];
                b += w[k] * p[2];
            }
            dst[x * 3] = clamp_byte(r);
            dst[x * 3 + 1] = clamp_byte(g);
            dst[x * 3 + 2] = clamp_byte(b);
        }
    }
    RgbImage out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    const std::size_t row = std::size_t(width) * 3;
    std::vector<float> sums(row);
    for (std::uint32_t y = 0; y < height; ++y) {
        // The row of sums is reused for each output row, so the previous totals must go first.
        std::fill(sums.begin(), sums.end(), 0.0f);
        const float* w = &down.weights[std::size_t(y) * down.stride];
        for (std::uint32_t k = 0; k < down.count[y]; ++k) {
            // Adds whole source rows with one weight each, which reads memory in order instead of
            // jumping down every column.
            const std::uint8_t* src = middle.data() + std::size_t(down.first[y] + k) * row;
            for (std::size_t i = 0; i < row; ++i) sums[i] += w[k] * src[i];
        }
        std::uint8_t* dst = out.pixels.data() + std::size_t(y) * row;
        // Rounding waits until all the rows are added, so this pass rounds each value just once.
        for (std::size_t i = 0; i < row; ++i) dst[i] = clamp_byte(sums[i]);
    }
    return out;
}

std::expected<void, std::string> write_jpeg(const RgbImage& image, const fs::path& path, int quality) {
    // The pixbuf borrows the pixels without copying them and is given no function to free them.
    // The image must therefore outlive it, and releasing the pixbuf leaves the vector alone.
    GPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(image.pixels.data(), GDK_COLORSPACE_RGB, FALSE, 8, int(image.width),
                                                    int(image.height), int(image.width) * 3, nullptr, nullptr));
    if (!pixbuf) return std::unexpected("no se pudo preparar la miniatura");
    fs::path temp = path;
    // The picture is saved under a neighbouring name and renamed when complete, so the final path
    // does not show a half-written file. Staying in the same folder lets the rename replace an
    // older file in one step.
    temp += ".part";
    auto quality_text = std::to_string(quality);
    GError* raw_error = nullptr;
    // gdk-pixbuf takes options as pairs of text ended by a null, hence the quality as a string.
    if (!gdk_pixbuf_save(pixbuf.get(), temp.c_str(), "jpeg", &raw_error, "quality", quality_text.c_str(), nullptr)) {
        std::unique_ptr<GError, ErrorFree> error(raw_error);
        std::error_code ec;
        fs::remove(temp, ec);
        return std::unexpected(error ? std::string(error->message) : "no se pudo escribir la miniatura");
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        // Read before the removal overwrites ec.
        auto text = ec.message();
        fs::remove(temp, ec);
        return std::unexpected(text);
    }
    return {};
}

}  // namespace orlenta::media_files
