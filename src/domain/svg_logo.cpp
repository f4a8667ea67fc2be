// The root element is found by a small pull scanner of our own: it reports the prolog's parts and
// the root's start tag with their byte places, and never resolves an entity or loads anything.
#include "domain/svg_logo.hpp"

#include <charconv>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "base/unicode_text.hpp"

namespace orlenta::church_logo {
namespace {

struct Attribute {
    std::string_view name;
    std::string_view value;  // raw: character references are not decoded
};

struct RootTag {
    std::size_t begin = 0;  // the "<"
    std::size_t end = 0;    // one past the ">"
    std::string_view name;
    std::vector<Attribute> attributes;
    bool self_closing = false;
};

struct ScanError {
    std::string message;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string at_byte(std::string_view what, std::size_t pos) { return std::string(what) + " at byte " + std::to_string(pos); }

// Skips to just past `terminator`, starting at `from`; an error names what was left open.
std::size_t skip_past(std::string_view text, std::size_t from, std::string_view terminator, std::string_view what,
                      std::size_t start) {
    auto at = text.find(terminator, from);
    if (at == std::string_view::npos) throw ScanError{at_byte("unclosed " + std::string(what), start)};
    return at + terminator.size();
}

std::size_t skip_doctype(std::string_view text, std::size_t pos) {
    std::size_t start = pos;
    int brackets = 0;
    char quote = 0;
    for (pos += 9; pos < text.size(); ++pos) {
        char c = text[pos];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return pos + 1;
        }
    }
    throw ScanError{at_byte("unclosed document type declaration", start)};
}

std::vector<Attribute> read_attributes(std::string_view body) {
    std::vector<Attribute> out;
    std::size_t pos = 0;
    while (pos < body.size()) {
        while (pos < body.size() && is_space(body[pos])) ++pos;
        if (pos >= body.size()) break;
        std::size_t name_start = pos;
        while (pos < body.size() && !is_space(body[pos]) && body[pos] != '=') ++pos;
        std::string_view name = body.substr(name_start, pos - name_start);
        std::size_t after_name = pos;
        while (pos < body.size() && is_space(body[pos])) ++pos;
        if (pos >= body.size() || body[pos] != '=') {
            pos = after_name;  // a name without a value: malformed, skipped
            continue;
        }
        ++pos;
        while (pos < body.size() && is_space(body[pos])) ++pos;
        if (pos >= body.size() || (body[pos] != '"' && body[pos] != '\'')) {
            while (pos < body.size() && !is_space(body[pos])) ++pos;  // an unquoted value: skipped
            continue;
        }
        char quote = body[pos++];
        std::size_t value_start = pos;
        auto close = body.find(quote, pos);
        if (close == std::string_view::npos) break;
        if (!name.empty()) out.push_back({name, body.substr(value_start, close - value_start)});
        pos = close + 1;
    }
    return out;
}

RootTag read_start_tag(std::string_view text, std::size_t pos) {
    RootTag tag;
    tag.begin = pos;
    std::size_t name_start = pos + 1;
    std::size_t name_end = name_start;
    while (name_end < text.size() && !is_space(text[name_end]) && text[name_end] != '>' && text[name_end] != '/')
        ++name_end;
    if (name_end == name_start) throw ScanError{at_byte("expected an element name", name_start)};
    tag.name = text.substr(name_start, name_end - name_start);
    char quote = 0;
    std::size_t close = name_end;
    for (; close < text.size(); ++close) {
        char c = text[close];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    if (close >= text.size()) throw ScanError{at_byte("unclosed start tag", pos)};
    tag.end = close + 1;
    std::size_t body_end = close;
    tag.self_closing = body_end > name_end && text[body_end - 1] == '/';
    if (tag.self_closing) --body_end;
    tag.attributes = read_attributes(text.substr(name_end, body_end - name_end));
    return tag;
}

// The first start or empty-element tag, past the declaration, comments, processing
// instructions, a document type declaration and text. Nothing is found when the text ends first.
std::optional<RootTag> find_root(std::string_view text) {
    std::size_t pos = 0;
    while (true) {
        pos = text.find('<', pos);
        if (pos == std::string_view::npos) return std::nullopt;
        std::string_view rest = text.substr(pos);
        if (rest.starts_with("<!--")) {
            pos = skip_past(text, pos + 4, "-->", "comment", pos);
        } else if (rest.starts_with("<?")) {
            pos = skip_past(text, pos + 2, "?>", "processing instruction", pos);
        } else if (rest.starts_with("<!DOCTYPE")) {
            pos = skip_doctype(text, pos);
        } else if (rest.starts_with("<![CDATA[")) {
            throw ScanError{at_byte("CDATA outside the root element", pos)};
        } else if (rest.starts_with("<!")) {
            throw ScanError{at_byte("unknown markup declaration", pos)};
        } else if (rest.starts_with("</")) {
            throw ScanError{at_byte("end tag before any element", pos)};
        } else {
            return read_start_tag(text, pos);
        }
    }
}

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

std::string_view local_name(std::string_view name) {
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// "<script" in any letter case, anywhere. Lower-casing the whole text maps no character outside
// ASCII onto these seven (U+0130 becomes "i" plus a combining dot), so comparing ASCII letters
// without case finds exactly what a lower-cased copy would.
bool contains_script_tag(std::string_view text) {
    constexpr std::string_view tag = "<script";
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (text.size() - at < tag.size()) return false;
        bool same = true;
        for (std::size_t i = 1; i < tag.size() && same; ++i)
            same = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + i]))) == tag[i];
        if (same) return true;
    }
    return false;
}

}  // namespace

std::expected<SvgLogo, std::string> check_svg(std::string_view text) {
    if (contains_script_tag(text)) return std::unexpected("El SVG contiene scripts y no se admite");
    std::optional<RootTag> root;
    try {
        root = find_root(text);
    } catch (const ScanError& e) {
        return std::unexpected("El SVG no es válido: " + e.message);
    }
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
