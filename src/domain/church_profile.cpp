/*
 * Converts the church profile to and from JSON and judges its values. Reading descends through one
 * reader per nested struct, each gathering members into optionals and then demanding the required
 * ones; a fault leaves by exception, which read_stored_profile turns into an empty result. The
 * readers settle only structure and type: ranges, colours and the file name are the business of
 * check_profile, which reading does not call. logo_is_usable is a further test that also covers a
 * logo's recorded size.
 */
#include "domain/church_profile.hpp"

#include <array>
#include <stdexcept>

#include "base/unicode_text.hpp"
#include "domain/service_items_strict_json.hpp"
#include "domain/variant_text.hpp"

namespace orlenta::church {
namespace {

namespace sj = service_items::strict_json;

// Listed in the order of LogoPosition, since the place in the array is the enum value both when
// reading and when writing; kFormats follows LogoFormat in the same way.
constexpr std::array<std::string_view, 5> kPositions{"top_left", "top_right", "bottom_left", "bottom_right", "center"};
constexpr std::array<std::string_view, 2> kFormats{"png", "svg"};

template <class E, std::size_t N>
E read_enum(const Json& value, const std::array<std::string_view, N>& names) {
    auto text = sj::read_string(value);
    // "bottom_right" matches at index 3, which is LogoPosition::BottomRight. The comparison is
    // exact, so a name in another case ends in the throw.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    throw std::runtime_error(unknown_variant_text(text, names));
}

ChurchLogo read_logo(const Json& value) {
    std::optional<std::string> file;
    std::optional<std::uint32_t> width, height;
    std::optional<LogoFormat> format;
    sj::each_member(value, "struct ChurchLogo", [&](std::string_view member, const Json& v) {
        if (member == "file") file = sj::read_string(v);
        else if (member == "width") width = sj::read_int<std::uint32_t>(v);
        else if (member == "height") height = sj::read_int<std::uint32_t>(v);
        else if (member == "format") format = read_enum<LogoFormat>(v, kFormats);
    });
    // Aggregate initialisation goes by position, so this order must follow the struct: width and
    // height share a type, and a swap would compile. Braces also evaluate left to right, so a
    // missing file is reported before a missing width.
    return {sj::need(std::move(file), "file"), sj::need(std::move(width), "width"),
            sj::need(std::move(height), "height"), sj::need(std::move(format), "format")};
}

ChurchColors read_colors(const Json& value) {
    std::optional<std::string> primary, secondary, panel;
    sj::each_member(value, "struct ChurchColors", [&](std::string_view member, const Json& v) {
        if (member == "primary") primary = sj::read_string(v);
        else if (member == "secondary") secondary = sj::read_string(v);
        else if (member == "panel") panel = sj::read_string(v);
    });
    return {sj::need(std::move(primary), "primary"), sj::need(std::move(secondary), "secondary"),
            sj::need(std::move(panel), "panel")};
}

LogoDisplay read_display(const Json& value) {
    std::optional<LogoPosition> position;
    // The integer type is the only range applied here: a size of 200 is read and left for
    // check_profile to refuse.
    std::optional<std::uint8_t> size, opacity, margin;
    sj::each_member(value, "struct LogoDisplay", [&](std::string_view member, const Json& v) {
        if (member == "position") position = read_enum<LogoPosition>(v, kPositions);
        else if (member == "size") size = sj::read_int<std::uint8_t>(v);
        else if (member == "opacity") opacity = sj::read_int<std::uint8_t>(v);
        else if (member == "margin") margin = sj::read_int<std::uint8_t>(v);
    });
    return {sj::need(std::move(position), "position"), sj::need(std::move(size), "size"),
            sj::need(std::move(opacity), "opacity"), sj::need(std::move(margin), "margin")};
}

bool is_color(std::string_view text) {
    // Counting the "#", these lengths allow 3, 4, 6 or 8 hex digits. The test also rules out empty
    // text before front is called.
    if (text.size() != 4 && text.size() != 5 && text.size() != 7 && text.size() != 9) return false;
    if (text.front() != '#') return false;
    for (char c : text.substr(1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Counts decoded characters, not bytes, so "ñ" is one although UTF-8 uses two bytes for it.
std::size_t code_points(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) text::next_char(text, pos);
    return count;
}

}  // namespace

ChurchProfile default_profile() {
    // These values pass check_profile, the empty name included.
    return {"", std::nullopt, {"#D4A76A", "#C8C8C8", "#0B0B0B"}, {LogoPosition::BottomRight, 14, 90, 3}};
}

Json profile_to_json(const ChurchProfile& profile) {
    Json out = Json::object();
    out["name"] = profile.name;
    if (profile.logo) {
        const auto& l = *profile.logo;
        out["logo"] = Json{{"file", l.file}, {"width", l.width}, {"height", l.height},
                           {"format", kFormats[static_cast<std::size_t>(l.format)]}};
    } else {
        // Written as null to keep the member present; read_profile_value takes null and a missing
        // logo alike.
        out["logo"] = nullptr;
    }
    out["colors"] = Json{{"primary", profile.colors.primary}, {"secondary", profile.colors.secondary},
                         {"panel", profile.colors.panel}};
    const auto& d = profile.logo_display;
    out["logoDisplay"] = Json{{"position", kPositions[static_cast<std::size_t>(d.position)]},
                              {"size", d.size}, {"opacity", d.opacity}, {"margin", d.margin}};
    return out;
}

std::string write_profile_json(const ChurchProfile& profile) { return compact(profile_to_json(profile)); }

ChurchProfile read_profile_value(const Json& value) {
    std::optional<std::string> name;
    std::optional<ChurchLogo> logo;
    std::optional<ChurchColors> colors;
    std::optional<LogoDisplay> display;
    sj::each_member(value, "struct ChurchProfile", [&](std::string_view member, const Json& v) {
        if (member == "name") name = sj::read_string(v);
        else if (member == "logo") logo = v.is_null() ? std::nullopt : std::optional(read_logo(v));
        else if (member == "colors") colors = read_colors(v);
        else if (member == "logoDisplay") display = read_display(v);
    });
    return {sj::need(std::move(name), "name"), std::move(logo), sj::need(std::move(colors), "colors"),
            sj::need(std::move(display), "logoDisplay")};
}

std::optional<ChurchProfile> read_stored_profile(std::string_view text) {
    auto value = sj::parse_document(text);
    if (!value) return std::nullopt;
    // capture takes the place of a try block: a throw from a nested reader comes out as a result
    // that tests false.
    auto profile = sj::capture([&] { return read_profile_value(*value); });
    if (!profile) return std::nullopt;
    return std::move(*profile);
}

std::optional<std::string> check_profile(const ChurchProfile& profile) {
    if (code_points(profile.name) > 120) return "El nombre de la iglesia admite hasta 120 caracteres";
    // Pointers spare copying the strings; each is paired with the word that names the colour in
    // the message.
    const std::pair<const std::string*, const char*> colors[] = {{&profile.colors.primary, "principal"},
                                                                 {&profile.colors.secondary, "secundario"},
                                                                 {&profile.colors.panel, "de los carteles"}};
    for (const auto& [color, label] : colors)
        if (!is_color(*color)) return std::string("Color ") + label + " no válido «" + *color + "» (usa #RRGGBB)";
    const auto& d = profile.logo_display;
    // Both ends are allowed, so 5 and 60 pass. The margin needs no lower test because it is
    // unsigned.
    if (d.size < 5 || d.size > 60) return "El tamaño del logo debe estar entre 5 y 60";
    if (d.opacity < 10 || d.opacity > 100) return "La opacidad del logo debe estar entre 10 y 100";
    if (d.margin > 15) return "El margen del logo debe estar entre 0 y 15";
    if (profile.logo && !is_plain_file_name(profile.logo->file)) return "Nombre de archivo de logo no válido";
    return std::nullopt;
}

// Both separators are refused whatever the platform. The ".." test looks anywhere in the name, so
// "a..b.png" is refused too.
bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool logo_is_usable(const ChurchLogo& logo) {
    if (!is_plain_file_name(logo.file) || logo.width == 0 || logo.height == 0) return false;
    // A PNG is limited by area, an SVG by each side. Widening before the multiplication matters:
    // 70000 by 70000 is 4.9 billion, more than 32 bits hold, while 5000 by 5000 is exactly the
    // limit and passes.
    if (logo.format == LogoFormat::Png)
        return static_cast<std::uint64_t>(logo.width) * logo.height <= kMaxPngPixels;
    return logo.width <= kMaxSvgSide && logo.height <= kMaxSvgSide;
}

const char* format_extension(LogoFormat format) { return format == LogoFormat::Png ? "png" : "svg"; }

}  // namespace orlenta::church
