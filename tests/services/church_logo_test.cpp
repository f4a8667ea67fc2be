/*
 * Tests how a picked PNG or SVG is checked, copied into the church folder and recorded, and how a
 * recorded logo is checked again before it is shown. The base fixture gives a temporary folder
 * with a place for picked files and the path of a church folder it does not create, so a listing
 * of that folder shows what the code under test left there. The derived fixture adds an app state
 * with a migrated in-memory database, because import_logo also records its result. Refusals are
 * compared by their Spanish text, so a reworded message breaks these tests too.
 */
#include <gtest/gtest.h>

#include "db/church_repo.hpp"
#include "db/migrations.hpp"
#include "services/church_logo.hpp"
#include "support/fake_app.hpp"
#include "support/image_fixtures.hpp"

namespace orlenta::church_logo {
namespace {

namespace fs = std::filesystem;
using namespace orlenta::testing;

// Ten levels of ten: a 1 KB text that stands for 10^10 letters once its entities are expanded.
const std::string kEntityBomb = [] {
    // e0 has to be declared first, as each later level is ten references to the level before it:
    // e1 is "&e0;" ten times, e2 is "&e1;" ten times. The drawing names e10 alone, which pulls in
    // the whole chain.
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY e0 \"aaaaaaaaaa\">";
    for (int i = 1; i <= 10; ++i) {
        text += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) text += "&e" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    return text + "]><svg width=\"100\" height=\"100\"><text>&e10;</text></svg>";
}();

class ChurchLogoFiles : public ::testing::Test {
protected:
    fs::path source(const std::string& name, const std::string& bytes) {
        auto path = dir.path() / "picked" / name;
        fs::create_directories(path.parent_path());
        write_file(path, bytes);
        return path;
    }
    // Returns the refusal's text for the caller to compare. The check inside is an EXPECT because
    // an ASSERT cannot be used in a function that returns a value; if the file is accepted after
    // all, the empty string makes the caller's comparison fail as well.
    std::string refused(const fs::path& path) {
        auto logo = copy_checked_logo(church, path);
        EXPECT_FALSE(logo) << path;
        return logo ? "" : logo.error().detail;
    }
    std::vector<std::string> church_files() {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error code a missing church folder gives an empty list instead of an exception.
        // The order of a directory listing is unspecified, so callers compare a count or a single
        // name.
        for (const auto& e : fs::directory_iterator(church, ec)) out.push_back(e.path().filename().string());
        return out;
    }

    // Must stay above church, whose initializer calls dir.path(): members are initialized in the
    // order of their declaration.
    TempDir dir;
    fs::path church = dir.path() / "data" / "church";
};

TEST_F(ChurchLogoFiles, PngHeaderGivesTheSizeAndTheCopyIsByteForByte) {
    // 5000 x 5000 is 25,000,000 pixels, exactly the most that is accepted; the refusal test below
    // goes one row further. The upper-case extension of the picked name must pass too, and the
    // copy still ends in ".png".
    auto bytes = png_header(5000, 5000);
    auto logo = copy_checked_logo(church, source("Logo.PNG", bytes));
    ASSERT_TRUE(logo) << logo.error().detail;
    EXPECT_EQ(logo->width, 5000u);
    EXPECT_EQ(logo->height, 5000u);
    EXPECT_EQ(logo->format, church::LogoFormat::Png);
    // The name has 5 + 36 + 4 = 45 characters. Its middle part is not compared, so the test checks
    // the length and both ends and takes the name itself from the result.
    ASSERT_EQ(logo->file.size(), std::string("logo-").size() + 36 + 4);
    EXPECT_TRUE(logo->file.starts_with("logo-") && logo->file.ends_with(".png"));
    EXPECT_EQ(read_file(church / logo->file), bytes);
}

TEST_F(ChurchLogoFiles, SidesBeyondThePngReaderLimitAreJudgedByThePixelCount) {
    // One side is over a million, yet 1000001 x 24 is 24,000,024 pixels and stays under the limit
    // of 25 million.
    auto logo = copy_checked_logo(church, source("band.png", png_header(1000001, 24)));
    ASSERT_TRUE(logo) << logo.error().detail;
    EXPECT_EQ(logo->width, 1000001u);
    EXPECT_EQ(logo->height, 24u);
    auto broken = png_header(1000001, 24);
    // A PNG starts with an 8-byte signature, then a 4-byte length, a 4-byte type and 13 bytes of
    // header data, so the checksum fills bytes 29 to 32. Flipping one bit there leaves the
    // signature and the size as they were, and the refusal can come from the checksum alone.
    broken[30] ^= 1;  // the header's checksum
    EXPECT_EQ(refused(source("broken.png", broken)), "El PNG está dañado: la cabecera no es válida");
}

TEST_F(ChurchLogoFiles, RefusalsInTheOrderOfTheChecks) {
    auto exact = source("exact.png", png_header(2, 2));
    // Growing the file pads it with zero bytes behind the header. Exactly kMaxPngBytes is accepted
    // and one byte more is refused, so the limit is inclusive; the header is the same in both
    // files.
    fs::resize_file(exact, kMaxPngBytes);
    EXPECT_TRUE(copy_checked_logo(church, exact));
    auto over = source("over.png", png_header(2, 2));
    fs::resize_file(over, kMaxPngBytes + 1);

    struct Case {
        fs::path path;
        std::string message;  // a prefix when it ends in ": "
    };
    // The files are written while this array is built, before the first check runs. A bare ".png"
    // counts as a name without extension. A known other format under a PNG name gets a different
    // message from plain text. 5000 x 5001 is 25,005,000 pixels, just over the limit, and 5000000
    // x 5000000 needs more than 32 bits to multiply. "<SCRIPT>" is refused in capitals and even
    // inside a comment. The opening svg tag takes bytes 0 to 25, which puts the null at byte 26.
    const Case cases[] = {
        {source("logo", png_header(2, 2)), "El logo debe ser un archivo PNG o SVG"},
        {source(".png", png_header(2, 2)), "El logo debe ser un archivo PNG o SVG"},
        {source("logo.jpg", jpeg_start()), "El logo debe ser un archivo PNG o SVG"},
        {dir.path() / "missing.png", "No se pudo leer el archivo: No existe el archivo o la carpeta"},
        {over, "El PNG pesa más de 10 MB"},
        {source("photo.png", jpeg_start()), "El archivo no es un PNG válido"},
        {source("gif.png", "GIF89a\x01\x00\x01\x00"), "El archivo no es un PNG válido"},
        {source("notes.png", "hola, esto es texto"), "El PNG está dañado: no empieza con la firma de un PNG"},
        {source("cut.png", png_header(300, 200).substr(0, 20)), "El PNG está dañado: el archivo termina antes de la cabecera"},
        {source("huge.png", png_header(5000, 5001)), "El PNG es demasiado grande (máximo 25 megapíxeles)"},
        {source("big.svg", std::string(kMaxSvgBytes + 1, ' ')), "El SVG pesa más de 2 MB"},
        {source("utf16.svg", std::string("\xff\xfe<\0s\0v\0g\0>\0", 12)), "El SVG debe estar en UTF-8"},
        {source("script.svg", "<svg width='1' height='1'><!-- <SCRIPT> --></svg>"), "El SVG contiene scripts y no se admite"},
        {source("wide.png", png_header(5000000, 5000000)), "El PNG es demasiado grande (máximo 25 megapíxeles)"},
        {source("nul.svg", std::string("<svg width='1' height='1'>\0</svg>", 33)), "El SVG no es válido: carácter nulo en el byte 26"},
        {source("utf16.svg", std::string("<\0s\0v\0g\0/\0>\0", 12)), "El SVG debe estar en UTF-8"},
        {source("bomb.svg", kEntityBomb), "El SVG contiene una declaración DOCTYPE o ENTITY y no se admite"},
    };
    for (const auto& c : cases) {
        auto text = refused(c.path);
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(text.starts_with(c.message) && text.size() > c.message.size()) << text << " for " << c.path;
        } else {
            EXPECT_EQ(text, c.message) << c.path;
        }
    }
    EXPECT_EQ(church_files().size(), 1u);  // only the accepted file
}

TEST_F(ChurchLogoFiles, SvgCopyCarriesItsSize) {
    // With no width or height given, the size comes from the viewBox: "0 0 300 150" gives 300 by
    // 150. Both are written into the copy as attributes, so unlike a PNG this copy differs from
    // its source.
    auto logo = copy_checked_logo(church, source("a.svg", R"(<svg viewBox="0 0 300 150"><g/></svg>)"));
    ASSERT_TRUE(logo) << logo.error().detail;
    EXPECT_EQ(logo->format, church::LogoFormat::Svg);
    EXPECT_EQ(logo->width, 300u);
    EXPECT_EQ(read_file(church / logo->file), R"(<svg viewBox="0 0 300 150" width="300" height="150"><g/></svg>)");
}

class ChurchLogoImport : public ChurchLogoFiles {
protected:
    void SetUp() override {
        auto conn = db::Connection::open_memory();
        ASSERT_TRUE(conn);
        // The tables are made on the local connection before it is moved into the shared state.
        ASSERT_TRUE(db::migrate(*conn));
        **app.state().db.lock() = std::move(*conn);
    }
    // The base class, and with it dir, is already built when this member is initialized.
    FakeApp app{dir.path()};
};

TEST_F(ChurchLogoImport, NewLogoReplacesThePreviousFile) {
    auto first = import_logo(church, source("a.png", png_header(40, 20)), app.state());
    ASSERT_TRUE(first) << first.error().detail;
    auto second = import_logo(church, source("b.svg", R"(<svg width="200" height="100"/>)"), app.state());
    ASSERT_TRUE(second) << second.error().detail;
    // The formats differ, so the two names cannot be the same: the first file is gone because it
    // was removed, not because it was overwritten.
    EXPECT_EQ(church_files(), std::vector<std::string>{second->logo->file});
    EXPECT_EQ(read_file(church / second->logo->file), R"(<svg width="200" height="100"/>)");
}

TEST_F(ChurchLogoImport, FailedRecordKeepsTheOldLogoAndRemovesTheNewCopy) {
    auto first = import_logo(church, source("a.png", png_header(40, 20)), app.state());
    ASSERT_TRUE(first);
    {
        auto guard = app.state().db.lock();
        // Set up after the first import, so that one is recorded normally and the next update of
        // the settings aborts with this text. The enclosing block gives the lock back before
        // import_logo needs the database.
        ASSERT_TRUE((**guard)->exec("CREATE TRIGGER stop BEFORE UPDATE ON app_settings BEGIN SELECT RAISE(ABORT, 'sin espacio'); END"));
    }
    auto second = import_logo(church, source("b.png", png_header(10, 10)), app.state());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().detail, "sin espacio");
    EXPECT_EQ(church_files(), std::vector<std::string>{first->logo->file});

    **app.state().db.lock() = std::nullopt;
    // The second way to fail: the slot holds no connection at all. Again the fresh copy must go
    // and the first logo must stay.
    auto third = import_logo(church, source("c.png", png_header(10, 10)), app.state());
    ASSERT_FALSE(third);
    EXPECT_EQ(display_app_error(third.error()), "la base de datos aún no está lista");
    EXPECT_EQ(church_files(), std::vector<std::string>{first->logo->file});
}

TEST_F(ChurchLogoFiles, StoredLogosAreCheckedBeforeTheyAreShown) {
    fs::create_directories(church);
    // Written straight into the folder, past the checks of an import, to stand for files that were
    // changed or stored by other means.
    write_file(church / "logo-ok.png", png_header(64, 32));
    write_file(church / "logo-fake.png", jpeg_start());
    write_file(church / "logo-bad.svg", "<html/>");
    write_file(church / "logo-bomb.svg", kEntityBomb);  // stored before the check refused it
    using church::ChurchLogo;
    using church::LogoFormat;
    // The file's own size wins over what was recorded.
    auto ok = checked_stored_logo(church, ChurchLogo{"logo-ok.png", 1, 1, LogoFormat::Png});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width, 64u);
    EXPECT_EQ(ok->height, 32u);
    EXPECT_FALSE(checked_stored_logo(church, ChurchLogo{"logo-fake.png", 5, 5, LogoFormat::Png}));
    EXPECT_FALSE(checked_stored_logo(church, ChurchLogo{"logo-bad.svg", 5, 5, LogoFormat::Svg}));
    EXPECT_FALSE(checked_stored_logo(church, ChurchLogo{"logo-bomb.svg", 100, 100, LogoFormat::Svg}));
    // No such file exists, but neither does "logo-gone.png" below, which passes; so it is the path
    // in the name that is refused, not the absence of the file.
    EXPECT_FALSE(checked_stored_logo(church, ChurchLogo{"../logo-ok.png", 5, 5, LogoFormat::Png}));
    // A recorded side of zero is refused although the file itself is good.
    EXPECT_FALSE(checked_stored_logo(church, ChurchLogo{"logo-ok.png", 0, 5, LogoFormat::Png}));
    // The link points at a file that passes under its own name, so the refusal is for being a
    // link.
    fs::create_symlink(church / "logo-ok.png", church / "logo-link.png");
    EXPECT_FALSE(checked_stored_logo(church, ChurchLogo{"logo-link.png", 64, 32, LogoFormat::Png}));
    // A file removed outside the program is still named; the page shows no picture.
    EXPECT_TRUE(checked_stored_logo(church, ChurchLogo{"logo-gone.png", 5, 5, LogoFormat::Png}));
}

TEST(ImageFormat, FirstBytes) {
    EXPECT_EQ(identify_format(png_header(1, 1)), ImageFormat::Png);
    EXPECT_EQ(identify_format(jpeg_start()), ImageFormat::Jpeg);
    // The explicit length of 16 keeps the zero bytes; a plain literal would end at the first of
    // them.
    EXPECT_EQ(identify_format(std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16)), ImageFormat::WebP);
    EXPECT_EQ(identify_format("BM6\x00"), ImageFormat::Bmp);
    EXPECT_EQ(identify_format("hello"), ImageFormat::Unknown);
    EXPECT_EQ(identify_format(""), ImageFormat::Unknown);
}

}  // namespace
}  // namespace orlenta::church_logo
