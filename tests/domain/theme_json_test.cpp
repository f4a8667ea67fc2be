/*
 * Covers the path of a theme through its JSON text and then the rules for its values. One writer
 * is paired with two readers, one for stored text and one for an already parsed value; both must
 * give the same theme and the same faults, except that the text reader adds line and column and
 * can see repeated members. Reading checks shape and integer width, while validate_theme checks
 * ranges, colours and fonts separately. Most tests change one thing in the first built-in theme
 * and look at the result.
 */
#include <gtest/gtest.h>

#include "domain/theme.hpp"
#include "domain/theme_json.hpp"

namespace orlenta::themes {
namespace {

// The first built-in theme has a gradient background. Rows that call std::get<GradientBackground>
// depend on this and would throw with another kind.
const Theme& classic() { return builtin_themes()[0].theme; }

// The classic theme's text with one replacement applied.
std::string classic_with(const std::string& from, const std::string& to) {
    auto text = write_theme_json(classic());
    // The first match is replaced, so a name that occurs more than once, such as color, has to be
    // given together with its value.
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE does not leave the function, and replace would throw if given npos as its
    // position.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ThemeJson, RoundTripIsByteIdenticalThroughBothReaders) {
    Theme image = classic();
    // The id is -(2^53 + 1), which a double cannot hold exactly, so the round trip fails if either
    // reader takes it through floating point.
    image.background = ImageBackground{-9007199254740993, BackgroundFit::Contain};
    // The quotes, the backslash and the tab have to be escaped, while ñ is written as it is. The
    // font rule refuses a tab, yet both readers accept it: a theme that reads well is not thereby
    // valid.
    image.text.font_family = "Fira \"Sans\", \\ñ\t";
    Theme video = classic();
    video.background = VideoBackground{42, BackgroundFit::Cover};
    for (const Theme& theme : {classic(), builtin_themes()[1].theme, image, video}) {
        auto text = write_theme_json(theme);
        auto from_text = read_theme_json(text);
        ASSERT_TRUE(from_text) << from_text.error();
        EXPECT_EQ(*from_text, theme);
        EXPECT_EQ(write_theme_json(*from_text), text);
        auto from_value = read_theme_value(Json::parse(text));
        ASSERT_TRUE(from_value) << from_value.error();
        EXPECT_EQ(write_theme_json(*from_value), text);
    }
    EXPECT_NE(write_theme_json(image).find(R"("background":{"kind":"image","mediaId":-9007199254740993,"fit":"contain"})"),
              std::string::npos);
    EXPECT_NE(write_theme_json(image).find(R"("fontFamily":"Fira \"Sans\", \\ñ\t")"), std::string::npos);
}

TEST(ThemeJson, UnknownMembersAreSkippedAndDropped) {
    const auto& contrast = builtin_themes()[1].theme;
    auto original = write_theme_json(contrast);
    // The background is written by hand with its kind last, so the reader cannot count on seeing
    // the kind first. A color background has no angle, so 999 is skipped like zzz. The rest is cut
    // from the real text at "dim", which works because the writer puts dim right after background.
    auto text = R"({"zzz":[1,{"a":2}],"background":{"color":"#000000","angle":999,"kind":"color"},)" +
                original.substr(original.find(R"("dim")"));
    auto read = read_theme_json(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, contrast);
    EXPECT_EQ(write_theme_json(*read), original);
}

struct ReadCase {
    const char* from;
    const char* to;
    const char* fault;  // the value reader's text; the text reader adds a place
};

// Integer width is checked on reading: 256 does not fit u8 and 65536 does not fit u16. A number
// with a decimal point is refused even when it is whole, as with 90.0. 1 followed by 20 zeros
// exceeds 64 bits, is read as floating point, and so fails by type rather than by range. Variant
// names are case sensitive, and a repeated member is a fault even with an equal value.
TEST(ThemeJson, FaultsNameWhatIsWrong) {
    const ReadCase cases[] = {
        {R"("dim":0,)", "", "missing field `dim`"},
        {R"("uppercase":false,)", "", "missing field `uppercase`"},
        {R"("kind":"gradient",)", "", "missing field `kind`"},
        {R"("dim":0)", R"("dim":256)", "invalid value: integer `256`, expected u8"},
        {R"("dim":0)", R"("dim":-1)", "invalid value: integer `-1`, expected u8"},
        {R"("angle":120)", R"("angle":90.0)", "invalid type: floating point `90.0`, expected u16"},
        {R"("weight":700)", R"("weight":65536)", "invalid value: integer `65536`, expected u16"},
        {R"("sizeMode":"auto")", R"("sizeMode":"Auto")", "unknown variant `Auto`, expected `auto` or `fixed`"},
        {R"("position":"below")", R"("position":"left")",
         "unknown variant `left`, expected one of `hidden`, `top`, `bottom`, `below`"},
        {R"("kind":"gradient")", R"("kind":"pattern")",
         "unknown variant `pattern`, expected one of `color`, `gradient`, `image`, `video`"},
        {R"("uppercase":false)", R"("uppercase":0)", "invalid type: integer `0`, expected a boolean"},
        {R"("color":"#FAFAFA")", R"("color":null)", "invalid type: null, expected a string"},
        {R"("shadow":{"blur":18,"opacity":75})", R"("shadow":[18,75])", "invalid type: sequence, expected struct Shadow"},
        {R"("marginX":7)", R"("marginX":7,"marginX":7)", "duplicate field `marginX`"},
        {R"("from":"#0B0B0B")", R"("from":"#0B0B0B","from":"#000")", "duplicate field `from`"},
        {R"("ms":300)", R"("ms":100000000000000000000)",
         "invalid type: floating point `1e+20`, expected u16"},
    };
    for (const auto& c : cases) {
        auto text = classic_with(c.from, c.to);
        auto stored = read_theme_json(text);
        ASSERT_FALSE(stored) << c.to;
        // The column depends on where the replacement falls in the text, so the message is
        // compared up to that number.
        EXPECT_TRUE(stored.error().starts_with(std::string(c.fault) + " at line 1 column "))
            << stored.error() << " for " << c.to;
        // The argument reader cannot see a repeated member: the parsed value already lost it.
        if (std::string(c.fault).starts_with("duplicate")) continue;
        auto value = read_theme_value(Json::parse(text));
        ASSERT_FALSE(value) << c.to;
        EXPECT_EQ(value.error(), c.fault);
    }
}

TEST(ThemeJson, StoredFaultsNameLineAndColumn) {
    auto fault = read_theme_json("{\n  \"dim\": 300\n}");
    ASSERT_FALSE(fault);
    EXPECT_EQ(fault.error(), "invalid value: integer `300`, expected u8 at line 2 column 12");
    // The closing brace at column 9 is where the absence becomes known. Many members are missing,
    // and background is the one named.
    auto missing = read_theme_json("{\"dim\":1}\n");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "missing field `background` at line 1 column 9");
    auto trailing = read_theme_json(write_theme_json(classic()) + " x");
    ASSERT_FALSE(trailing);
    EXPECT_TRUE(trailing.error().starts_with("trailing characters at line 1 column ")) << trailing.error();
    EXPECT_TRUE(read_theme_json("  " + write_theme_json(classic()) + "\n\t "));
    // Syntax errors are held to carrying a place; their wording is left open.
    for (const char* broken : {"", "{", "{\"dim\":}", "[1,]", "\"\\x\"", "{\"a\" 1}", "nul"}) {
        auto r = read_theme_json(broken);
        ASSERT_FALSE(r) << broken;
        EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
    }
    // Digit runs of any length read without failing: too wide for 64 bits is a floating-point value.
    auto long_run = read_theme_json(classic_with(R"("ms":300)", R"("ms":)" + std::string(400, '7')));
    // 400 sevens are too large even for a double, unlike the 1e+20 above, so the number itself is
    // at fault and not its type.
    ASSERT_FALSE(long_run);
    EXPECT_TRUE(long_run.error().starts_with("number out of range at line 1 column ")) << long_run.error();
    // This value is too small for a double and becomes 0.0. It is still refused, because a
    // floating-point zero is not an integer.
    auto tiny = read_theme_json(classic_with(R"("ms":300)", R"("ms":1e-999)"));
    ASSERT_FALSE(tiny);
    EXPECT_TRUE(tiny.error().starts_with("invalid type: floating point `0.0`, expected u16")) << tiny.error();
    std::string deep(200, '[');
    EXPECT_FALSE(read_theme_json(deep));
}

// After the # come 3, 4, 6 or 8 hex digits in either case, and spaces around the colour are not
// trimmed.
TEST(ThemeColor, HexColours) {
    for (const char* yes : {"#abc", "#ABCD", "#a1b2c3", "#a1b2c3d4", "#A1B2C3FF"}) EXPECT_TRUE(is_hex_color(yes)) << yes;
    for (const char* no : {"#ab", "#abcde", "abc", "#ggg", " #abc", "#abc ", "", "#", "#12345"})
        EXPECT_FALSE(is_hex_color(no)) << no;
}

struct RuleCase {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(Theme&);
    const char* message;  // empty: passes
};

// Rows sit on the limits and one step past them, such as dim 100 and 101. Weight may be any number
// from 100 to 900, so 450 passes. The transition time is checked even for a cut, where 5000 fails.
// An image id is not looked up, so 999999 passes. The last two rows break two rules each to fix
// the order of the checks.
TEST(ThemeValidation, RulesInOrder) {
    const RuleCase cases[] = {
        {[](Theme& t) { t.dim = 100; }, ""},
        {[](Theme& t) { t.dim = 101; }, "Oscurecimiento debe estar entre 0 y 100"},
        {[](Theme& t) { t.text.weight = 450; }, ""},
        {[](Theme& t) { t.text.weight = 99; }, "Grosor de la fuente debe estar entre 100 y 900"},
        {[](Theme& t) { t.text.weight = 901; }, "Grosor de la fuente debe estar entre 100 y 900"},
        {[](Theme& t) { t.text.size = 24; }, ""},
        {[](Theme& t) { t.text.size = 23; }, "Tamaño de texto debe estar entre 24 y 300"},
        {[](Theme& t) { t.text.line_height = 79; }, "Interlineado debe estar entre 80 y 200"},
        {[](Theme& t) { t.text.line_height = 200; }, ""},
        {[](Theme& t) { t.text.margin_x = 41; }, "Margen horizontal debe estar entre 0 y 40"},
        {[](Theme& t) { t.text.margin_y = 41; }, "Margen vertical debe estar entre 0 y 40"},
        {[](Theme& t) { t.text.shadow.blur = 61; }, "Desenfoque de la sombra debe estar entre 0 y 60"},
        {[](Theme& t) { t.text.shadow.opacity = 101; }, "Opacidad de la sombra debe estar entre 0 y 100"},
        {[](Theme& t) { t.text.outline.width = 21; }, "Grosor del contorno debe estar entre 0 y 20"},
        {[](Theme& t) { t.text.color = "blanco"; }, "Color del texto: color no válido «blanco» (usa #RRGGBB)"},
        {[](Theme& t) { t.text.outline.color = "none"; }, "Color del contorno: color no válido «none» (usa #RRGGBB)"},
        {[](Theme& t) { t.reference.size = 19; }, "Tamaño de la referencia debe estar entre 20 y 100"},
        {[](Theme& t) { t.reference.color = ""; }, "Color de la referencia: color no válido «» (usa #RRGGBB)"},
        {[](Theme& t) { t.transition = {TransitionKind::Cut, 5000}; }, "Duración de la transición debe estar entre 0 y 3000"},
        {[](Theme& t) { t.transition = {TransitionKind::Fade, 0}; }, ""},
        {[](Theme& t) { std::get<GradientBackground>(t.background).angle = 360; }, ""},
        {[](Theme& t) { std::get<GradientBackground>(t.background).angle = 361; }, "Ángulo del degradado debe estar entre 0 y 360"},
        {[](Theme& t) { std::get<GradientBackground>(t.background).to = "#12"; }, "Degradado (fin): color no válido «#12» (usa #RRGGBB)"},
        {[](Theme& t) { t.background = ColorBackground{"red"}; }, "Color de fondo: color no válido «red» (usa #RRGGBB)"},
        {[](Theme& t) { t.background = ImageBackground{999999, BackgroundFit::Cover}; }, ""},
        // The weight (step 4) is reported before the text colour (step 12).
        {[](Theme& t) { t.text.weight = 50; t.text.color = "white"; }, "Grosor de la fuente debe estar entre 100 y 900"},
        // A gradient's colours come before the dimming.
        {[](Theme& t) { t.dim = 200; std::get<GradientBackground>(t.background).from = "x"; },
         "Degradado (inicio): color no válido «x» (usa #RRGGBB)"},
    };
    for (const auto& c : cases) {
        // Each row works on its own copy, so changes do not add up from row to row.
        Theme theme = classic();
        c.change(theme);
        auto message = validate_theme(theme);
        EXPECT_EQ(message.value_or(""), c.message);
    }
}

// The length limit is 200 bytes, not characters: ñ takes two bytes in UTF-8, so 100 of them pass
// and 101, at 202 bytes, fail. Letters and number signs of other scripts are allowed along with
// spaces, commas, quotes, dots, hyphens and underscores. A blank name is refused with the same
// message as a bad character.
TEST(ThemeValidation, FontFamilyRule) {
    const char* bad = "La fuente tiene caracteres no permitidos";
    std::string n100, n101;
    for (int i = 0; i < 100; ++i) n100 += "ñ";
    n101 = n100 + "ñ";
    const std::pair<std::string, bool> cases[] = {
        {std::string(200, 'a'), true}, {std::string(201, 'a'), false}, {n100, true},  {n101, false},
        {"Noto Sans 日本語, 'Ελληνικά', \"A_b-c.d\"", true},              {"a;b", false},
        {"a/b", false}, {"a(b)", false}, {"a\tb", false}, {"   ", false}, {"", false}, {"٣ Nums Ⅻ ½", true},
    };
    for (const auto& [family, ok] : cases) {
        Theme theme = classic();
        theme.text.font_family = family;
        EXPECT_EQ(validate_theme(theme).value_or(""), ok ? "" : bad) << family;
    }
}

TEST(BuiltinThemes, SatisfyEveryRule) {
    // validate_theme returns a message for a fault and nothing for a pass, so false means valid
    // here, the reverse of the results from the readers.
    for (const auto& b : builtin_themes()) EXPECT_FALSE(validate_theme(b.theme)) << b.uuid;
    EXPECT_EQ(std::string(builtin_themes()[0].theme.text.font_family).size(), 40u);
}

}  // namespace
}  // namespace orlenta::themes
