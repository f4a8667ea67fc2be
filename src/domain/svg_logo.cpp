// The whole text is scanned once with our own pull scanner, which never resolves an entity or
// loads anything; only the root's start tag matters for the size.
#include "domain/svg_logo.hpp"

#include <charconv>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "base/unicode_text.hpp"
#include "domain/svg_markup.hpp"

namespace orlenta::church_logo {
namespace {

using svg_markup::is_space;
using svg_markup::local_name;
using RootTag = svg_markup::StartTag;

constexpr const char* kScripts = "El SVG contiene scripts y no se admite";
constexpr const char* kDeclarations = "El SVG contiene una declaración DOCTYPE o ENTITY y no se admite";
constexpr const char* kExternal = "El SVG hace referencia a archivos externos y no se admite";

std::optional<double> read_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    bool negative = text.front() == '-';
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // A digit run of any length saturates: past the largest double it is infinite, below the
        // smallest it is zero.
        bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
        double magnitude = tiny ? 0.0 : HUGE_VAL;
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc()) return std::nullopt;
    return value;
}

// "120", " 120px " and "1.2e2" are usable; "100%", "10cm", "12PX", "0" and "-5" are not.
std::optional<double> usable_length(const RootTag& root, std::string_view name) {
    for (const auto& a : root.attributes) {
        if (a.name != name) continue;
        auto value = text::trim(a.value);
        if (value.size() >= 2 && value.ends_with("px")) value = text::trim(value.substr(0, value.size() - 2));
        auto number = read_number(value);
        if (number && std::isfinite(*number) && *number > 0) return number;
        return std::nullopt;
    }
    return std::nullopt;
}

struct ViewBox {
    double width;
    double height;
};

std::optional<ViewBox> usable_view_box(const RootTag& root) {
    for (const auto& a : root.attributes) {
        if (a.name != "viewBox") continue;
        std::vector<double> numbers;
        std::size_t pos = 0;
        while (pos <= a.value.size()) {
            std::size_t end = pos;
            while (end < a.value.size() && !is_space(a.value[end]) && a.value[end] != ',') ++end;
            if (auto n = read_number(a.value.substr(pos, end - pos))) numbers.push_back(*n);
            pos = end + 1;
        }
        if (numbers.size() == 4 && numbers[2] > 0 && numbers[3] > 0) return ViewBox{numbers[2], numbers[3]};
        return std::nullopt;
    }
    return std::nullopt;
}

std::uint32_t whole(double value) {
    double r = std::round(value);
    if (!(r >= 0)) r = 0;
    if (r > 4294967295.0) r = 4294967295.0;
    auto out = static_cast<std::uint32_t>(r);
    return out == 0 ? 1 : out;
}

std::string rebuilt_tag(const RootTag& root, std::uint32_t width, std::uint32_t height) {
    std::string out = "<" + std::string(root.name);
    for (const auto& a : root.attributes) {
        if (a.name == "width" || a.name == "height") continue;
        out += " " + std::string(a.name) + "=\"";
        for (char c : a.value) {
            if (c == '"') out += "&quot;";
            else out += c;
        }
        out += "\"";
    }
    out += " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
    out += root.self_closing ? "/>" : ">";
    return out;
}

char ascii_lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool starts_without_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (ascii_lower(text[i]) != prefix[i]) return false;
    return true;
}

// An element named script, with or without a prefix, in any letter case, anywhere: in an
// element, a comment, a CDATA section or an attribute. Lower-casing the whole text maps no
// character outside ASCII onto these letters (U+0130 becomes "i" plus a combining dot), so
// comparing ASCII letters without case finds exactly what a lower-cased copy would.
bool contains_script_element(std::string_view text) {
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && !is_space(text[end]) && text[end] != '>' && text[end] != '/' && text[end] != '<') ++end;
        auto name = text.substr(at + 1, end - at - 1);
        if (starts_without_case(name, "script")) return true;
        auto colon = name.rfind(':');
        if (colon != std::string_view::npos && starts_without_case(name.substr(colon + 1), "script")) return true;
    }
    return false;
}

void append_code_point(std::string& out, std::uint32_t code) {
    out += code < 0x80 ? ascii_lower(static_cast<char>(code)) : '?';
}

// Reads a character reference ("&#65;", "&#x41;", "&quot;") at `pos`; the position past it.
std::optional<std::size_t> char_reference(std::string_view text, std::size_t pos, std::uint32_t& code) {
    auto rest = text.substr(pos);
    for (auto [name, value] : {std::pair{"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}}) {
        if (!rest.starts_with(name)) continue;
        code = static_cast<std::uint32_t>(value);
        return pos + std::string_view(name).size();
    }
    if (!rest.starts_with("&#")) return std::nullopt;
    bool hex = pos + 2 < text.size() && (text[pos + 2] == 'x' || text[pos + 2] == 'X');
    std::size_t start = pos + (hex ? 3 : 2);
    auto end = text.find(';', start);
    if (end == std::string_view::npos || end == start || end - start > 8) return std::nullopt;
    auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, code, hex ? 16 : 10);
    if (ec != std::errc() || ptr != text.data() + end) return std::nullopt;
    return end + 1;
}

// A CSS escape at `pos` ("\72", "\000072 ", "\r"); the position past it.
std::size_t css_escape(std::string_view text, std::size_t pos, std::uint32_t& code) {
    std::size_t end = pos + 1;
    while (end < text.size() && end - pos <= 6 && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == pos + 1) {
        code = end < text.size() ? static_cast<unsigned char>(text[end]) : '\\';
        return std::min(end + 1, text.size());
    }
    std::from_chars(text.data() + pos + 1, text.data() + end, code, 16);
    return end < text.size() && is_space(text[end]) ? end + 1 : end;
}

// The text as style sheets and attribute values read it: character references and CSS escapes
// decoded, ASCII letters lower-cased, anything else outside ASCII as "?". Only for looking.
std::string decoded_for_lookup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::uint32_t code = 0;
        if (auto next = char_reference(text, pos, code)) {
            append_code_point(out, code);
            pos = *next;
        } else if (text[pos] == '\\') {
            pos = css_escape(text, pos, code);
            append_code_point(out, code);
        } else {
            out += ascii_lower(text[pos++]);
        }
    }
    return out;
}

// A place in the document itself ("#id") or a picture carried inside it. A nested SVG is not
// taken: it would escape every check made here.
bool internal_reference(std::string_view decoded) {
    std::size_t start = 0, end = decoded.size();
    while (start < end && is_space(decoded[start])) ++start;
    while (end > start && is_space(decoded[end - 1])) --end;
    auto value = decoded.substr(start, end - start);
    if (value.empty() || value.front() == '#') return true;
    if (!value.starts_with("data:")) return false;
    auto rest = value.substr(5);
    auto type = rest.substr(0, rest.find_first_of(";,"));
    for (std::string_view picture : {"image/png", "image/jpeg", "image/jpg", "image/gif", "image/webp", "image/bmp"})
        if (type == picture) return true;
    return false;
}

// Style sheets anywhere in the text: an import, or a url() that leaves the document.
bool style_reaches_out(const std::string& decoded) {
    if (decoded.find("@import") != std::string::npos || decoded.find("image-set(") != std::string::npos) return true;
    for (auto at = decoded.find("url("); at != std::string::npos; at = decoded.find("url(", at + 4)) {
        std::size_t pos = at + 4;
        while (pos < decoded.size() && is_space(decoded[pos])) ++pos;
        char close = pos < decoded.size() && (decoded[pos] == '"' || decoded[pos] == '\'') ? decoded[pos++] : ')';
        auto end = decoded.find(close, pos);
        if (end == std::string::npos) end = decoded.size();
        if (!internal_reference(std::string_view(decoded).substr(pos, end - pos))) return true;
    }
    return false;
}

struct Findings {
    std::optional<RootTag> root;
    bool declaration = false;
    bool event_attribute = false;
    bool external = false;
};

void inspect_tag(const RootTag& tag, Findings& found) {
    for (const auto& a : tag.attributes) {
        auto colon = a.name.rfind(':');
        auto name = colon == std::string_view::npos ? a.name : a.name.substr(colon + 1);
        if (starts_without_case(name, "on")) found.event_attribute = true;
        if ((starts_without_case(name, "href") && name.size() == 4) || (starts_without_case(name, "src") && name.size() == 3))
            if (!internal_reference(decoded_for_lookup(a.value))) found.external = true;
    }
}

// What a logo never needs, in the order of the messages: scripts (elements or event
// attributes), a document type or entity declaration, a reference to anything outside the file.
std::expected<Findings, std::string> inspect(std::string_view text) {
    if (contains_script_element(text)) return std::unexpected(kScripts);
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        return std::unexpected("El SVG no es válido: carácter nulo en el byte " + std::to_string(nul));
    Findings found;
    svg_markup::Visitor visitor;
    visitor.tag = [&](const RootTag& tag) {
        if (!found.root) found.root = tag;
        inspect_tag(tag, found);
        return true;
    };
    visitor.declaration = [&](std::string_view) { found.declaration = true; };
    visitor.instruction = [&](std::string_view target) {
        if (starts_without_case(target, "xml-stylesheet")) found.external = true;
    };
    if (auto error = svg_markup::scan(text, visitor)) return std::unexpected("El SVG no es válido: " + *error);
    if (found.event_attribute) return std::unexpected(kScripts);
    if (found.declaration) return std::unexpected(kDeclarations);
    if (found.external || style_reaches_out(decoded_for_lookup(text))) return std::unexpected(kExternal);
    return found;
}

}  // namespace

std::expected<SvgLogo, std::string> check_svg(std::string_view text) {
    auto found = inspect(text);
    if (!found) return std::unexpected(found.error());
    const auto& root = found->root;
    if (!root || local_name(root->name) != "svg") return std::unexpected("El archivo no es un SVG válido");

    auto width = usable_length(*root, "width");
    auto height = usable_length(*root, "height");
    double w = 0, h = 0;
    if (width && height) {
        w = *width;
        h = *height;
    } else if (auto box = usable_view_box(*root)) {
        if (width) {
            w = *width;
            h = box->height * w / box->width;
        } else if (height) {
            h = *height;
            w = box->width * h / box->height;
        } else {
            w = box->width;
            h = box->height;
        }
    } else {
        return std::unexpected("El SVG necesita width y height, o un viewBox, para conocer su tamaño");
    }
    if (w > 20000 || h > 20000) return std::unexpected("El SVG es demasiado grande");

    SvgLogo logo{std::string(text), whole(w), whole(h)};
    if (!(width && height)) {
        logo.content = std::string(text.substr(0, root->begin)) + rebuilt_tag(*root, logo.width, logo.height) +
                       std::string(text.substr(root->end));
    }
    return logo;
}

}  // namespace orlenta::church_logo
