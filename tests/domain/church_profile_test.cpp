/*
 * Covers the three gates a church profile passes through: reading its JSON, checking its values
 * before they are stored, and deciding whether its logo can be used. Reading comes in two forms,
 * one that quietly gives nothing for a bad text and one that throws with a description of the
 * fault. The gates are separate, so a profile can pass one and fail another; a logo of size 0 by 0
 * passes check_profile but is not usable. Most cases start from default_profile and change one
 * thing.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "domain/church_profile.hpp"

namespace orlenta::church {
namespace {

// Builds a complete profile text in which the logo, and if wanted its display settings, are raw
// JSON, so a case can be wrong in that one place while all the rest stays valid.
std::string stored(const std::string& logo, const std::string& display = R"({"position":"top_left","size":20,"opacity":50,"margin":0})") {
    return R"({"name":"Iglesia","logo":)" + logo + R"(,"colors":{"primary":"#111","secondary":"#222","panel":"#333"},"logoDisplay":)" +
           display + "}";
}

TEST(ChurchProfile, StoredFormAndReading) {
    ChurchProfile profile = default_profile();
    profile.name = "Iglesia";
    profile.logo = ChurchLogo{"logo-a.svg", 300, 150, LogoFormat::Svg};
    EXPECT_EQ(write_profile_json(profile),
              R"({"name":"Iglesia","logo":{"file":"logo-a.svg","width":300,"height":150,"format":"svg"},)"
              R"("colors":{"primary":"#D4A76A","secondary":"#C8C8C8","panel":"#0B0B0B"},)"
              R"("logoDisplay":{"position":"bottom_right","size":14,"opacity":90,"margin":3}})");
    EXPECT_EQ(read_stored_profile(write_profile_json(profile)), profile);
    // The text before it, {"name":"", is 11 characters long, so this shows two things at once: the
    // default name is empty, and a missing logo is written as null directly after it.
    EXPECT_EQ(write_profile_json(default_profile()).find(R"("logo":null)"), 11u);

    // Members may come in another order, unknown ones are skipped at both levels, and a logo that
    // is left out counts the same as null.
    auto without_logo = read_stored_profile(R"({"colors":{"primary":"#111","secondary":"#222","panel":"#333","x":1},"name":"",)"
                                            R"("logoDisplay":{"position":"center","size":5,"opacity":10,"margin":15},"extra":[]})");
    ASSERT_TRUE(without_logo);
    EXPECT_FALSE(without_logo->logo);
    EXPECT_EQ(without_logo->logo_display.position, LogoPosition::Center);

    // Stored texts that cannot be read count as nothing stored.
    for (const std::string& text : {stored("null", R"({"position":"top_left","size":300,"opacity":50,"margin":0})"),
                                    stored("null", R"({"position":"left","size":20,"opacity":50,"margin":0})"),
                                    std::string(R"({"name":"x","logo":null,"logoDisplay":{"position":"center","size":5,"opacity":10,"margin":1}})"),
                                    std::string("no es JSON"), stored(R"({"file":"a.png","width":-1,"height":1,"format":"png"})"),
                                    stored(R"({"file":"a.png","width":1,"height":1,"format":"PNG"})"),
                                    stored(R"({"file":"a.png","width":4294967296,"height":1,"format":"png"})")})
        EXPECT_FALSE(read_stored_profile(text)) << text;
    // 4294967295 is the largest unsigned 32-bit value and is read, while 4294967296 in the list
    // above is refused. Reading tests whether the number fits its type, not whether the logo is
    // usable.
    EXPECT_TRUE(read_stored_profile(stored(R"({"file":"a.png","width":4294967295,"height":1,"format":"png"})")));
}

TEST(ChurchProfile, ArgumentFaultsAreReaderDescriptions) {
    // Returns the message of the exception, or an empty text when the value is read without a
    // fault, so a missing exception fails the comparison.
    auto fault = [](const std::string& text) -> std::string {
        try {
            read_profile_value(Json::parse(text));
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    };
    // A u8 ends at 255, so 300 fails on its type while reading, before the range of 5 to 60 that
    // check_profile applies.
    EXPECT_EQ(fault(stored("null", R"({"position":"top_left","size":300,"opacity":50,"margin":0})")),
              "invalid value: integer `300`, expected u8");
    // Logo is absent too but may be, so the first field reported as missing is colors.
    EXPECT_EQ(fault(R"({"name":"x"})"), "missing field `colors`");
    EXPECT_EQ(fault("[]"), "invalid type: sequence, expected struct ChurchProfile");
}

TEST(ChurchProfile, ChecksBeforeStoringInOrder) {
    // Each é takes two bytes in UTF-8, so these 120 characters are 240 bytes. The name is accepted
    // at this length, which shows that the limit counts characters and not bytes.
    std::string accents;
    for (int i = 0; i < 120; ++i) accents += "é";
    struct Case {
        // A plain function pointer takes lambdas without captures, so the long name has to be
        // handed in as an argument.
        void (*change)(ChurchProfile&, const std::string&);
        const char* message;  // empty: accepted
    };
    // Colors need a # and 3, 4, 6 or 8 hex digits in these cases; 5 digits are refused. The third
    // case breaks both the name and a color and expects the message about the name, which fixes
    // the order of the checks. Logo file names must not be empty or contain a slash or backslash.
    const Case cases[] = {
        {[](ChurchProfile& p, const std::string& a) { p.name = a; }, ""},
        {[](ChurchProfile& p, const std::string& a) { p.name = a + "x"; }, "El nombre de la iglesia admite hasta 120 caracteres"},
        {[](ChurchProfile& p, const std::string& a) { p.name = a + "x"; p.colors.primary = "x"; },
         "El nombre de la iglesia admite hasta 120 caracteres"},
        {[](ChurchProfile& p, const std::string&) { p.name = ""; }, ""},
        {[](ChurchProfile& p, const std::string&) { p.colors = {"#abc", "#ABCD", "#a1b2c3"}; }, ""},
        {[](ChurchProfile& p, const std::string&) { p.colors.panel = "#A1B2C3FF"; }, ""},
        {[](ChurchProfile& p, const std::string&) { p.colors.primary = ""; }, "Color principal no válido «» (usa #RRGGBB)"},
        {[](ChurchProfile& p, const std::string&) { p.colors.secondary = "#12345"; }, "Color secundario no válido «#12345» (usa #RRGGBB)"},
        {[](ChurchProfile& p, const std::string&) { p.colors.panel = "D4A76A"; }, "Color de los carteles no válido «D4A76A» (usa #RRGGBB)"},
        {[](ChurchProfile& p, const std::string&) { p.colors.panel = "#GGGGGG"; }, "Color de los carteles no válido «#GGGGGG» (usa #RRGGBB)"},
        {[](ChurchProfile& p, const std::string&) { p.logo_display.size = 4; }, "El tamaño del logo debe estar entre 5 y 60"},
        {[](ChurchProfile& p, const std::string&) { p.logo_display.size = 61; }, "El tamaño del logo debe estar entre 5 y 60"},
        {[](ChurchProfile& p, const std::string&) { p.logo_display.size = 60; }, ""},
        {[](ChurchProfile& p, const std::string&) { p.logo_display.opacity = 9; }, "La opacidad del logo debe estar entre 10 y 100"},
        {[](ChurchProfile& p, const std::string&) { p.logo_display.opacity = 101; }, "La opacidad del logo debe estar entre 10 y 100"},
        {[](ChurchProfile& p, const std::string&) { p.logo_display.opacity = 100; }, ""},
        {[](ChurchProfile& p, const std::string&) { p.logo_display.margin = 16; }, "El margen del logo debe estar entre 0 y 15"},
        {[](ChurchProfile& p, const std::string&) { p.logo_display.margin = 15; }, ""},
        {[](ChurchProfile& p, const std::string&) { p.logo = ChurchLogo{"../x.png", 1, 1, LogoFormat::Png}; }, "Nombre de archivo de logo no válido"},
        {[](ChurchProfile& p, const std::string&) { p.logo = ChurchLogo{"a\\b.png", 1, 1, LogoFormat::Png}; }, "Nombre de archivo de logo no válido"},
        {[](ChurchProfile& p, const std::string&) { p.logo = ChurchLogo{"", 1, 1, LogoFormat::Png}; }, "Nombre de archivo de logo no válido"},
        {[](ChurchProfile& p, const std::string&) { p.logo = ChurchLogo{"logo-1.png", 0, 0, LogoFormat::Png}; }, ""},
    };
    for (const auto& c : cases) {
        // A fresh profile for each case keeps one change from causing the fault of the next.
        ChurchProfile profile = default_profile();
        c.change(profile, accents);
        // No fault comes back as an empty optional, which value_or turns into the empty message
        // that marks an accepted case.
        EXPECT_EQ(check_profile(profile).value_or(""), c.message);
    }
}

TEST(ChurchProfile, UsableLogoSizes) {
    // PNG sizes are limited by their area: 5000 x 5000 is 25,000,000 pixels and passes, 5000 x
    // 5001 is 25,005,000 and does not. The SVG of 20001 x 1 has a tiny area and still fails, so
    // the length of a side is limited as well. Both sides must be above 0, and the file name is
    // checked here too.
    const std::pair<ChurchLogo, bool> cases[] = {
        {{"logo-a.png", 5000, 5000, LogoFormat::Png}, true},  {{"logo-a.png", 5000, 5001, LogoFormat::Png}, false},
        {{"logo-a.png", 0, 10, LogoFormat::Png}, false},      {{"logo-a.svg", 10, 0, LogoFormat::Svg}, false},
        {{"logo-a.svg", 20000, 1, LogoFormat::Svg}, true},    {{"logo-a.svg", 20001, 1, LogoFormat::Svg}, false},
        {{"logo-a.png", 4294967295u, 1, LogoFormat::Png}, false}, {{"x/../y.png", 1, 1, LogoFormat::Png}, false},
    };
    for (const auto& [logo, usable] : cases) EXPECT_EQ(logo_is_usable(logo), usable) << logo.file << " " << logo.width;
}

}  // namespace
}  // namespace orlenta::church
