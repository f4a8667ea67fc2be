/*
 * Takes media files through intake: the kind comes from the path, the bytes are hashed, the file
 * is copied or adopted, a thumbnail is made for images, and a row is inserted into a database. The
 * fixture's helper runs the steps before the insert in that order, and later tests call single
 * steps directly to reach their limits. Much of the checking is about what remains on disk, since
 * a refused image, a duplicate or a failed insert must not leave a stray copy or thumbnail in the
 * store.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "db/schema_fixture.hpp"
#include "services/media_files.hpp"
#include "services/media_image.hpp"
#include "services/media_fixtures.hpp"
#include "support/fake_app.hpp"

namespace orlenta::media_files {
namespace {

using namespace media_testing;
using media_repo::InsertOutcome;

class MediaIntake : public ::testing::Test {
protected:
    // Sources live in a folder beside the store, so counting the files in the store sees only what
    // intake put there.
    fs::path source(const std::string& name) { return dir.path() / "in" / name; }
    fs::path media() { return dir.path() / "media"; }
    fs::path thumbs() { return media() / "thumbs"; }

    // Runs the steps that precede an insert. With copy true the result owns a new file in the
    // store; with false it refers to the source itself.
    db::RepoResult<PreparedMedia> prepare(const fs::path& path, bool copy = true) {
        auto kind = media_kind_for_path(path);
        EXPECT_TRUE(kind) << path;
        auto hashed = hash_file(path);
        EXPECT_TRUE(hashed) << (hashed ? "" : hashed.error().text());
        // The expectations above record a failure without leaving the function, so this check is
        // what prevents dereferencing an empty kind or hash.
        if (!kind || !hashed) return std::unexpected(db::RepoError::message("setup"));
        return prepare_media_file(media(), path, std::nullopt, copy, *kind, *hashed);
    }

    void SetUp() override { fs::create_directories(dir.path() / "in"); }

    testing::TempDir dir;
    db::Connection conn = db::testing::memory_at(7);
};

TEST_F(MediaIntake, EveryFormatGetsItsThumbnail) {
    // The longer side of a thumbnail becomes 360 and the other follows in proportion: 1080 * 360 /
    // 1920 is 202.5, rounded to 203. The 1 x 1000 strip would get a width of 0.36, so it is held
    // at 1. Small images are enlarged, as the 1 x 1 GIF shows.
    struct Case {
        const char* file;
        void (*write)(const fs::path&);
        Size image;
        Size thumb;
    } cases[] = {
        {"Foto.PNG", [](const fs::path& p) { write_pixbuf(p, "png", 1920, 1080); }, {1920, 1080}, {360, 203}},
        {"cam.jpg", [](const fs::path& p) { write_pixbuf(p, "jpeg", 4000, 3000); }, {4000, 3000}, {360, 270}},
        {"tira.bmp", [](const fs::path& p) { write_pixbuf(p, "bmp", 1, 1000); }, {1, 1000}, {1, 360}},
        {"punto.gif", [](const fs::path& p) { write_gif(p); }, {1, 1}, {360, 360}},
        {"web.webp", [](const fs::path& p) { write_webp(p, 100, 50); }, {100, 50}, {360, 180}},
        {"cuadro.webp", [](const fs::path& p) { write_webp(p, 360, 360); }, {360, 360}, {360, 360}},
        // The bytes decide the format, not the name.
        {"png-de-verdad.jpg", [](const fs::path& p) { write_pixbuf(p, "png", 40, 20); }, {40, 20}, {360, 180}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        c.write(source(c.file));
        auto prepared = prepare(source(c.file));
        ASSERT_TRUE(prepared) << prepared.error().text();
        EXPECT_TRUE(prepared->owns_file);
        EXPECT_EQ(prepared->stored_path.parent_path(), media());
        // The stored extension is the source's in lower case. It is not corrected from the
        // contents: the PNG named .jpg stays .jpg.
        EXPECT_EQ(prepared->stored_path.extension(), fs::path(c.file).extension().string() == ".PNG" ? ".png"
                                                                                                   : fs::path(c.file).extension());
        // The stored stem is a generated name of 36 characters, not the source's, and the
        // thumbnail shares it so that the two can be matched.
        EXPECT_EQ(prepared->stored_path.stem().string().size(), 36u);
        EXPECT_EQ(prepared->width, std::uint32_t(c.image.width));
        EXPECT_EQ(prepared->height, std::uint32_t(c.image.height));
        ASSERT_TRUE(prepared->thumb_path);
        EXPECT_EQ(prepared->thumb_path->filename(), prepared->stored_path.stem().string() + ".jpg");
        EXPECT_EQ(image_size(*prepared->thumb_path), c.thumb);
        EXPECT_EQ(fs::file_size(prepared->stored_path), fs::file_size(source(c.file)));
    }
    // The display name comes from the source's stem, with its case kept.
    EXPECT_EQ(prepare(source("Foto.PNG"))->name, "Foto");
}

TEST_F(MediaIntake, BrokenImagesLeaveNothingBehind) {
    write_bytes(source("texto.png"), "esto no es una imagen");
    write_bytes(source("vacio.png"), "");
    std::string truncated;
    write_pixbuf(source("entero.png"), "png", 300, 300);
    {
        std::ifstream in(source("entero.png"), std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Half a PNG still begins with a valid signature, so looking at the first bytes is not enough
    // to reject it; the failure has to come from reading further.
    write_bytes(source("cortado.png"), truncated.substr(0, truncated.size() / 2));
    for (const char* name : {"texto.png", "vacio.png", "cortado.png"}) {
        SCOPED_TRACE(name);
        auto prepared = prepare(source(name));
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error().kind, db::RepoError::Kind::Message);
        EXPECT_TRUE(prepared.error().text().starts_with("No se pudo leer la imagen: ")) << prepared.error().text();
        // Checked after each name, so a leftover is reported against the file that caused it.
        EXPECT_EQ(files_in(media()), 0u);
        EXPECT_EQ(files_in(thumbs()), 0u);
    }
}

TEST_F(MediaIntake, VideosAreNeverDecoded) {
    // An empty file could not pass as an image. That it is accepted here, without width or
    // thumbnail, shows that the contents of a video are not examined beyond hashing.
    write_bytes(source("clip.MOV"), "");
    auto prepared = prepare(source("clip.MOV"));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->kind, MediaKind::Video);
    EXPECT_EQ(prepared->content_hash, "cbf29ce484222325");
    EXPECT_EQ(prepared->size_bytes, 0u);
    EXPECT_EQ(prepared->stored_path.extension(), ".mov");
    EXPECT_FALSE(prepared->thumb_path);
    EXPECT_FALSE(prepared->width);
}

TEST_F(MediaIntake, ThumbnailsFollowTheOrientationTag) {
    write_pixbuf(source("plana.jpg"), "jpeg", 800, 400);
    std::string bytes;
    {
        std::ifstream in(source("plana.jpg"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // An Exif block saying "turn a quarter to the right", as cameras held upright write it.
    const std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    // The explicit lengths matter because both strings contain zero bytes, where a plain literal
    // would be cut off. The one TIFF entry is tag 0x0112, orientation, as a single short with the
    // value 6.
    const std::string exif = std::string("Exif\0\0", 6) + tiff;
    std::string app1 = "\xff\xe1";
    // A JPEG segment's length is big-endian and counts its own two bytes: 6 + 26 + 2 is 34,
    // written as 0x00 0x22.
    app1 += char((exif.size() + 2) >> 8);
    app1 += char((exif.size() + 2) & 0xff);
    // The block goes right after the two-byte start marker, ahead of the other segments.
    write_bytes(source("girada.jpg"), bytes.substr(0, 2) + app1 + exif + bytes.substr(2));
    auto prepared = prepare(source("girada.jpg"));
    ASSERT_TRUE(prepared) << prepared.error().text();
    EXPECT_EQ(prepared->width, 800u);  // as the header says
    EXPECT_EQ(prepared->height, 400u);
    // Turned, 800 x 400 becomes 400 x 800, which scales to 180 x 360. The recorded width and
    // height stay unturned.
    EXPECT_EQ(image_size(*prepared->thumb_path), (Size{180, 360}));
}

TEST_F(MediaIntake, TransparentPixelsKeepTheirColour) {
    write_pixbuf(source("clara.png"), "png", 8, 8, true, 0xc8320a00);  // rgb(200, 50, 10), alpha 0
    auto prepared = prepare(source("clara.png"));
    ASSERT_TRUE(prepared) << prepared.error().text();
    auto reader = open_image_reader(*prepared->thumb_path);
    ASSERT_TRUE(reader);
    auto thumb = decode_image(*reader);
    ASSERT_TRUE(thumb);
    // The 8 x 8 source is enlarged to 360 x 360, so this is the pixel at row 180, column 180, with
    // three bytes per pixel and no row padding: offset 194,940.
    const auto* p = &thumb->pixels[(180 * 360 + 180) * 3];
    // The margin of 8 allows for JPEG loss. Blending by alpha would have replaced the colour with
    // the background, far outside that margin.
    EXPECT_NEAR(p[0], 200, 8);
    EXPECT_NEAR(p[1], 50, 8);
    EXPECT_NEAR(p[2], 10, 8);
}

TEST_F(MediaIntake, HugeImagesKeepTheirSizeWithoutThumbnail) {
    // 20000 x 5001 is 100,020,000 pixels, just over the 100,000,000 that still get a thumbnail.
    // Being too large is not an error here: the size is reported and no file is written.
    write_png_header(source("enorme.png"), 20000, 5001);
    auto outcome = make_thumbnail(source("enorme.png"), dir.path() / "t.jpg");
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->width, 20000u);
    EXPECT_EQ(outcome->height, 5001u);
    EXPECT_FALSE(outcome->thumbnail_written);
    EXPECT_FALSE(fs::exists(dir.path() / "t.jpg"));
    // Formats decoded from memory are read whole only up to a limit.
    write_webp(source("grande.webp"), 64, 64);
    // Growing a valid image to one byte past the limit makes the file size the only reason to
    // refuse it.
    fs::resize_file(source("grande.webp"), kMaxWholeFileRead + 1);
    auto whole = make_thumbnail(source("grande.webp"), dir.path() / "t.jpg");
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), "No se pudo leer la imagen: el archivo pasa de 256 MB y no se lee completo");
    // Under the pixel limit but past the decoding cap: refused before any decoding.
    write_png_header(source("ancha.png"), 60000, 1500);
    auto capped = make_thumbnail(source("ancha.png"), dir.path() / "t.jpg");
    ASSERT_FALSE(capped);
    EXPECT_TRUE(capped.error().starts_with("No se pudo leer la imagen: ")) << capped.error();
}

TEST_F(MediaIntake, TheDecodingCapCountsEveryBufferOfTheDecoder) {
    // About a hundred bytes; the animation decoder would hold two 400 MB canvases beside the result.
    write_animated_webp(source("lienzo.webp"), 10000, 10000);
    // Shows that the refusal below comes from the memory decoding would need, as the file itself
    // is tiny. Two canvases of 400 MB plus a result of three bytes per pixel, 300 MB, come to
    // 1,100 MB, more than 1 GiB.
    EXPECT_LT(fs::file_size(source("lienzo.webp")), 200u);
    auto canvas = make_thumbnail(source("lienzo.webp"), dir.path() / "t.jpg");
    ASSERT_FALSE(canvas);
    EXPECT_EQ(canvas.error(), "No se pudo leer la imagen: la imagen necesita más de 1 GiB de memoria para decodificarse");
    // A small canvas of the same kind decodes.
    write_animated_webp(source("chico.webp"), 300, 200);
    auto small = make_thumbnail(source("chico.webp"), dir.path() / "t.jpg");
    ASSERT_TRUE(small) << small.error();
    EXPECT_EQ(image_size(dir.path() / "t.jpg"), (Size{360, 240}));

    // A progressive JPEG keeps every coefficient while it decodes at a reduced size; a single
    // interleaved baseline scan does not.
    auto jpeg = [&](const char* name, char frame_marker, std::uint8_t first_scan_components) {
        // Builds only the headers that the estimate needs: a frame of 10000 x 10000 (0x2710 each
        // way) with three components, then a scan header. The frame marker selects baseline (0xc0)
        // or progressive (0xc2), and the scan's component count tells an interleaved file from one
        // stored plane by plane.
        std::string bytes("\xff\xd8\xff", 3);
        bytes += frame_marker;
        bytes += std::string("\x00\x11\x08\x27\x10\x27\x10\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 17);
        bytes += std::string("\xff\xda\x00\x0c", 4) + char(first_scan_components) + std::string(9, '\0');
        write_bytes(source(name), bytes);
        auto reader = open_image_reader(source(name));
        EXPECT_TRUE(reader);
        // The 720 x 720 target lets the decoder work at a reduced size, which is what makes the
        // baseline estimate small.
        auto cost = decode_cost(*reader, Dimensions{720, 720});
        EXPECT_TRUE(cost) << (cost ? "" : cost.error());
        // A failed estimate becomes 0, which would satisfy the upper bound below; the expectation
        // above has already marked the test as failed by then.
        return cost.value_or(0);
    };
    const std::uint64_t picture = 10000ull * 10000;
    EXPECT_LT(jpeg("base.jpg", '\xc0', 3), picture / 2);
    // Six bytes per pixel: three components at full resolution, each coefficient taking two bytes.
    // That is 600,000,000 bytes here, which the reduced output size does not lower.
    EXPECT_GE(jpeg("progresivo.jpg", '\xc2', 3), 6 * picture);
    EXPECT_GE(jpeg("por-planos.jpg", '\xc0', 1), 6 * picture);
    // The largest picture that gets a thumbnail still fits under the cap.
    write_png_header(source("cien.png"), 10000, 10000);
    EXPECT_LE(decode_cost(*open_image_reader(source("cien.png"))).value(), kDecodeMemoryLimit);
}

TEST_F(MediaIntake, ACopyIsDescribedByTheBytesCopied) {
    // The file is replaced between its hash and its copy: the row must name what the store holds.
    write_bytes(source("cambia.mp4"), "contenido viejo");
    auto before = hash_file(source("cambia.mp4"));
    ASSERT_TRUE(before);
    write_bytes(source("cambia.mp4"), "el contenido nuevo, más largo");
    // The hash passed in is already out of date, so a correct result can only come from measuring
    // the bytes while or after they are copied.
    auto prepared = prepare_media_file(media(), source("cambia.mp4"), std::nullopt, true, MediaKind::Video, *before);
    ASSERT_TRUE(prepared) << prepared.error().text();
    auto stored = hash_file(prepared->stored_path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(prepared->content_hash, stored->content_hash);
    EXPECT_EQ(prepared->size_bytes, stored->size_bytes);
    EXPECT_NE(prepared->content_hash, before->content_hash);
    // An adopted file keeps the identity its caller measured.
    auto adopted = prepare_media_file(media(), source("cambia.mp4"), std::nullopt, false, MediaKind::Video, *before);
    ASSERT_TRUE(adopted);
    // Without a copy the given hash is passed through although the file has changed since, so
    // callers that adopt a file must hash its final contents.
    EXPECT_EQ(adopted->content_hash, before->content_hash);
}

TEST_F(MediaIntake, OnlyRegularFilesAreHashed) {
    auto missing = hash_file(source("no-existe.png"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().text().starts_with("error de archivo: ")) << missing.error().text();
    // The .png names give nothing away, so the refusal has to rest on the type of the file and not
    // on its extension.
    fs::create_directories(source("carpeta.png"));
    EXPECT_FALSE(hash_file(source("carpeta.png")));
    ASSERT_EQ(::mkfifo(source("tubo.png").c_str(), 0600), 0);
    auto fifo = hash_file(source("tubo.png"));  // would wait for a writer if opened plainly
    ASSERT_FALSE(fifo);
    EXPECT_EQ(fifo.error().kind, db::RepoError::Kind::Io);
}

TEST_F(MediaIntake, SecondCopyOfTheSameBytesIsADuplicate) {
    write_pixbuf(source("a.png"), "png", 50, 50);
    fs::copy_file(source("a.png"), source("b.png"));
    auto first = media_repo::insert_media(conn, *prepare(source("a.png")), std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, InsertOutcome::Kind::Inserted);
    EXPECT_EQ(first->record.name, "a");
    EXPECT_TRUE(first->record.tags.empty());
    auto second = media_repo::insert_media(conn, *prepare(source("b.png")), std::nullopt);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, InsertOutcome::Kind::Duplicate);
    // A duplicate hands back the row that already exists, so the caller can go on with its id.
    EXPECT_EQ(second->record.id, first->record.id);
    // Preparing b.png had already put a second copy and thumbnail in the store; the insert is what
    // removes them once it finds the duplicate.
    EXPECT_EQ(files_in(media()), 1u);
    EXPECT_EQ(files_in(thumbs()), 1u);

    // Same hash text with another size is another medium.
    auto other = *prepare(source("b.png"));
    // Identity is hash and size together, so changing the size alone is enough to get a new row.
    other.size_bytes += 1;
    auto third = media_repo::insert_media(conn, std::move(other), std::nullopt);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->kind, InsertOutcome::Kind::Inserted);
}

TEST_F(MediaIntake, FailedInsertRemovesTheCopyButNeverAnAdoptedFile) {
    write_pixbuf(source("a.png"), "png", 50, 50);
    // No row 42 exists for the foreign key to point at, so the insert fails after the copy and
    // thumbnail have been made.
    auto refused = media_repo::insert_media(conn, *prepare(source("a.png")), 42);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "error de base de datos: FOREIGN KEY constraint failed");
    EXPECT_EQ(files_in(media()), 0u);
    EXPECT_EQ(files_in(thumbs()), 0u);

    auto adopted = prepare(source("a.png"), false);
    ASSERT_TRUE(adopted);
    EXPECT_FALSE(adopted->owns_file);
    EXPECT_EQ(adopted->stored_path, source("a.png"));
    ASSERT_FALSE(media_repo::insert_media(conn, std::move(*adopted), 42));
    // Ownership decides what is cleaned up: the adopted source has to survive, while the thumbnail
    // made for it is still removed. The path is taken from the source because the prepared value
    // has been moved from.
    EXPECT_TRUE(fs::exists(source("a.png")));
    EXPECT_EQ(files_in(thumbs()), 0u);
}

}  // namespace
}  // namespace orlenta::media_files
