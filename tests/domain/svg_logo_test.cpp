/*
 * Feeds SVG texts to check_svg and pins its outcomes: an accepted logo with its pixel size and the
 * text to store, a refusal by rule, or a report of malformed text with a byte offset. The text is
 * stored as read when the root tag gives a usable width and height; otherwise that tag is rebuilt
 * with a size worked out from the viewBox. Messages are compared in full, so rows that break
 * several rules also fix which one is reported.
 */
#include <gtest/gtest.h>

#include "domain/svg_logo.hpp"

namespace orlenta::church_logo {
namespace {

struct SvgCase {
    const char* text;
    const char* stored;  // nullptr: stored as read
    std::uint32_t width;
    std::uint32_t height;
};

// A missing side follows from the viewBox ratio: width 600 on a 300 by 150 box gives height 600 x
// 150 / 300 = 300, and height 50 gives width 100. Percentages, cm and PX in capitals do not count
// as sizes, so those rows take both sides from the box. Halves round up, 2.5 to 3 and 3.5 to 4,
// and 0.3 becomes 1 rather than 0.
TEST(SvgLogo, SizesAndRebuiltRootTags) {
    // In a rebuilt root tag the old width and height are dropped, the new ones go after the
    // remaining attributes, and values get double quotes, with inner ones written as &quot;. What
    // follows the tag is unchanged. A byte order mark, or an XML declaration and a comment, may
    // precede the root and is kept.
    const SvgCase cases[] = {
        {R"(<svg width="200" height="100"><rect/></svg>)", nullptr, 200, 100},
        {R"(<?xml version="1.0"?><!-- c --><svg width=" 120px " height="1.2e2"/>)", nullptr, 120, 120},
        {"<svg viewBox=\"0\t0\r\n30 ,\n15\"/>", "<svg viewBox=\"0\t0\r\n30 ,\n15\" width=\"30\" height=\"15\"/>", 30, 15},
        // References inside the document and pictures carried in it are fine.
        {R"x(<svg xmlns:xlink="http://www.w3.org/1999/xlink" width="2" height="1"><style>rect{fill:url( '#g' )}</style>)x"
         R"x(<rect fill="url(#g)" style="stroke:URL(&quot;#g&quot;)"/><use xlink:href="#g"/><image href=" data:image/png;base64,AA"/>)x"
         R"(<image href="&#35;g"/><text>Ven ahora: ¿onda=1?</text></svg>)",
         nullptr, 2, 1},
        {R"(<svg viewBox="0 0 300 150"><g/></svg>)", R"(<svg viewBox="0 0 300 150" width="300" height="150"><g/></svg>)",
         300, 150},
        {R"(<svg width="600" viewBox="0,0,300,150"></svg>)", R"(<svg viewBox="0,0,300,150" width="600" height="300"></svg>)",
         600, 300},
        {R"(<svg height="50px" viewBox="0 0 300 150"/>)", R"(<svg viewBox="0 0 300 150" width="100" height="50"/>)", 100,
         50},
        {R"(<svg width="100%" height="100%" viewBox="0 0 64 32" >x</svg>)",
         R"(<svg viewBox="0 0 64 32" width="64" height="32">x</svg>)", 64, 32},
        {"<svg width=\"0.3\" height=\"0.3\"/>", nullptr, 1, 1},
        {R"(<svg viewBox="0 0 10 10" title='say "hi"' />)", R"(<svg viewBox="0 0 10 10" title="say &quot;hi&quot;" width="10" height="10"/>)",
         10, 10},
        {R"(<s:svg xmlns:s="http://www.w3.org/2000/svg" viewBox="0 0 8 4"/>)",
         R"(<s:svg xmlns:s="http://www.w3.org/2000/svg" viewBox="0 0 8 4" width="8" height="4"/>)", 8, 4},
        {R"(<svg width="10cm" height="12PX" viewBox="0 0 3 2.5"/>)", R"(<svg viewBox="0 0 3 2.5" width="3" height="3"/>)", 3, 3},
        {"\xEF\xBB\xBF<svg width='2.5' height='3.5'/>", nullptr, 3, 4},
        {R"(<svg width="20000" height="1"/>)", nullptr, 20000, 1},
    };
    for (const auto& c : cases) {
        auto logo = check_svg(c.text);
        // Ends the test on a refusal, because the lines below read the logo out of the result.
        ASSERT_TRUE(logo) << c.text << ": " << logo.error();
        EXPECT_EQ(logo->content, c.stored ? c.stored : c.text);
        EXPECT_EQ(logo->width, c.width) << c.text;
        EXPECT_EQ(logo->height, c.height) << c.text;
    }
}

constexpr const char* kExternal = "El SVG hace referencia a archivos externos y no se admite";

// Script elements are found whatever their letter case, behind a namespace prefix, and even inside
// comments and CDATA. A DOCTYPE is refused even without entities, and its message wins although
// the DTD address also points outside. Character references and CSS escapes are resolved before
// the search for links: u&#114;l( and u\72 l( both read as url(. A PNG carried as data passes in
// the test above, but data of type svg+xml is refused here. Sides may reach 20000; 20001 is too
// large.
TEST(SvgLogo, Refusals) {
    const std::pair<const char*, const char*> cases[] = {
        {"<svg width='1' height='1'><!-- <SCRIPT>alert(1)</SCRIPT> --></svg>", "El SVG contiene scripts y no se admite"},
        {"<svg width='1' height='1' onload='x'><a href='y'>&lt;script</a><![CDATA[<sCrIpT]]></svg>",
         "El SVG contiene scripts y no se admite"},
        {"<svg width='1' height='1' xmlns:s='http://www.w3.org/2000/svg'><s:script>alert(1)</s:script></svg>",
         "El SVG contiene scripts y no se admite"},
        {"<svg width='1' height='1'><!-- <x:SCRIPT/> --></svg>", "El SVG contiene scripts y no se admite"},
        {"<svg width='1' height='1' onload='alert(1)'/>", "El SVG contiene scripts y no se admite"},
        {"<svg width='1' height='1'><rect ONCLICK='x'/><set ev:onbegin='x'/></svg>", "El SVG contiene scripts y no se admite"},
        {R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
         R"(<svg width="1" height="1"><text>&b;</text></svg>)",
         "El SVG contiene una declaración DOCTYPE o ENTITY y no se admite"},
        {R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd"><svg width="1" height="1"/>)",
         "El SVG contiene una declaración DOCTYPE o ENTITY y no se admite"},
        {"<!doctype svg><svg width='1' height='1'/>", "El SVG contiene una declaración DOCTYPE o ENTITY y no se admite"},
        {"<svg width='1' height='1'><!ENTITY x 'y'></svg>", "El SVG contiene una declaración DOCTYPE o ENTITY y no se admite"},
        {"<svg width='1' height='1'><image href='http://ejemplo.org/a.png'/></svg>", kExternal},
        {"<svg width='1' height='1'><image xlink:href='logo.png'/></svg>", kExternal},
        {"<svg width='1' height='1'><image href='&#104;ttp://x/a.png'/></svg>", kExternal},
        {"<svg width='1' height='1'><use href='otro.svg#a'/></svg>", kExternal},
        {"<svg width='1' height='1'><a href='javascript:alert(1)'/></svg>", kExternal},
        {"<svg width='1' height='1'><image href='data:image/svg+xml;base64,PHN2Zz4='/></svg>", kExternal},
        {"<svg width='1' height='1'><style>@import url(a.css);</style></svg>", kExternal},
        {"<svg width='1' height='1'><style><![CDATA[@IMPORT 'a.css';]]></style></svg>", kExternal},
        {"<svg width='1' height='1'><rect style='fill:url(http://x/y#g)'/></svg>", kExternal},
        {"<svg width='1' height='1'><rect fill='u&#114;l(file:///etc/passwd)'/></svg>", kExternal},
        {"<svg width='1' height='1'><style>rect{fill:u\\72 l(a.svg#g)}</style></svg>", kExternal},
        {"<?xml-stylesheet href='a.css'?><svg width='1' height='1'/>", kExternal},
        {"<html><svg width='1' height='1'/></html>", "El archivo no es un SVG válido"},
        {"<SVG width='1' height='1'/>", "El archivo no es un SVG válido"},
        {"just text", "El archivo no es un SVG válido"},
        {"", "El archivo no es un SVG válido"},
        {"<svg>", "El SVG necesita width y height, o un viewBox, para conocer su tamaño"},
        {"<svg width='10' viewBox='0 0 0 5'/>", "El SVG necesita width y height, o un viewBox, para conocer su tamaño"},
        {"<svg width='-5' height='0'/>", "El SVG necesita width y height, o un viewBox, para conocer su tamaño"},
        {"<svg viewBox='0 0 1 2 3'/>", "El SVG necesita width y height, o un viewBox, para conocer su tamaño"},
        {"<svg width='25000' height='10'/>", "El SVG es demasiado grande"},
        {"<svg viewBox='0 0 20001 5'/>", "El SVG es demasiado grande"},
        {"<svg width='99999999999999999999999999999999999999' height='1'/>", "El SVG es demasiado grande"},
    };
    // Digit runs of any length saturate instead of failing to read.
    const std::string digits(400, '9');
    // In a viewBox the 400 nines count as a huge side and give the size limit message. As a width
    // they lie past the range of a double and count as no width, so with no viewBox to fall back
    // on the size is unknown. The third width is about 1e-400, which is too small for a double and
    // is no usable width either.
    const std::pair<std::string, const char*> long_runs[] = {
        {"<svg viewBox='0 0 " + digits + " 5'/>", "El SVG es demasiado grande"},
        {"<svg width='" + digits + "' height='1'/>", "El SVG necesita width y height, o un viewBox, para conocer su tamaño"},
        {"<svg width='0." + digits + "e-400' height='1'/>", "El SVG necesita width y height, o un viewBox, para conocer su tamaño"},
    };
    for (const auto& [text, message] : long_runs) {
        auto logo = check_svg(text);
        ASSERT_FALSE(logo) << text;
        EXPECT_EQ(logo.error(), message) << text;
    }
    for (const auto& [text, message] : cases) {
        auto logo = check_svg(text);
        ASSERT_FALSE(logo) << text;
        EXPECT_EQ(logo.error(), message) << text;
    }
}

// What the operator reads when the text is not well-formed: Spanish throughout, with the byte.
TEST(SvgLogo, MalformedTextIsExplainedInSpanish) {
    // Offsets are bytes counted from 0. The root tag with both sizes is 26 bytes long, so what
    // follows it starts at byte 26. An unclosed construct is reported where it opens, a missing
    // element name where the name should start, one byte past the opening bracket. The first
    // string is given its length, 26 + 1 + 6 = 33, because the null would otherwise cut it short.
    // The unclosed DOCTYPE gets this kind of message, not the DOCTYPE refusal.
    const std::pair<std::string, const char*> cases[] = {
        {std::string("<svg width='1' height='1'>\0</svg>", 33), "carácter nulo en el byte 26"},
        {"<!-- never closed <svg/>", "comentario sin cerrar en el byte 0"},
        {"<svg width='1' height='1'><!-- </svg>", "comentario sin cerrar en el byte 26"},
        {"<svg width='1", "etiqueta de apertura sin cerrar en el byte 0"},
        {"<svg width='1' height='1'><g x='1></svg>", "etiqueta de apertura sin cerrar en el byte 26"},
        {"</svg>", "etiqueta de cierre antes de cualquier elemento en el byte 0"},
        {"<svg width='1' height='1'></svg", "etiqueta de cierre sin cerrar en el byte 26"},
        {"<?xml version='1.0'", "instrucción de procesamiento sin cerrar en el byte 0"},
        {"<![CDATA[x]]><svg/>", "sección CDATA fuera del elemento raíz en el byte 0"},
        {"<svg width='1' height='1'><![CDATA[x</svg>", "sección CDATA sin cerrar en el byte 26"},
        {"<!DOCTYPE svg [<!ENTITY a 'b'>", "declaración sin cerrar en el byte 0"},
        {"<svg width='1' height='1'>< g/></svg>", "falta el nombre del elemento en el byte 27"},
    };
    for (const auto& [text, reason] : cases) {
        auto logo = check_svg(text);
        ASSERT_FALSE(logo) << text;
        EXPECT_EQ(logo.error(), std::string("El SVG no es válido: ") + reason) << text;
    }
}

}  // namespace
}  // namespace orlenta::church_logo
