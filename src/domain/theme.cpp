/*
 * Checks a theme rule by rule and supplies the built-in themes. Each helper answers with nothing
 * when its rule holds or with a Spanish message, and validate_theme hands back the first message
 * it meets, so one call reports at most one fault. The order of the checks therefore decides which
 * message is seen. The built-in table is a separate path: it is filled through one shared builder
 * and does not pass through validate_theme here.
 */
#include "domain/theme.hpp"

#include "base/unicode_text.hpp"

namespace orlenta::themes {
namespace {

using Check = std::optional<std::string>;

// Both bounds are accepted. The theme's 8 and 16 bit members widen to long without loss, so one
// function serves them all.
Check range(long value, long min, long max, const char* label) {
    if (value >= min && value <= max) return std::nullopt;
    return std::string(label) + " debe estar entre " + std::to_string(min) + " y " + std::to_string(max);
}

Check color(const std::string& value, const char* label) {
    if (is_hex_color(value)) return std::nullopt;
    return std::string(label) + ": color no válido «" + value + "» (usa #RRGGBB)";
}

// The limit of 200 counts bytes, so an accented letter uses up more than one. Quotes and commas
// are allowed because a value is a whole fallback list, such as Inter, "Segoe UI", sans-serif; a
// semicolon, a parenthesis or a backslash is refused.
bool font_family_ok(std::string_view family) {
    if (family.size() > 200) return false;
    if (text::trim(family).empty()) return false;
    // The loop has no step of its own: next_char moves pos past the character it returns.
    for (std::size_t pos = 0; pos < family.size();) {
        char32_t c = text::next_char(family, pos);
        if (text::is_alphanumeric(c)) continue;
        if (c == U' ' || c == U'"' || c == U'\'' || c == U',' || c == U'-' || c == U'.' || c == U'_') continue;
        return false;
    }
    return true;
}

Check background(const ThemeBackground& bg) {
    if (const auto* c = std::get_if<ColorBackground>(&bg)) return color(c->color, "Color de fondo");
    if (const auto* g = std::get_if<GradientBackground>(&bg)) {
        if (auto m = color(g->from, "Degradado (inicio)")) return m;
        if (auto m = color(g->to, "Degradado (fin)")) return m;
        return range(g->angle, 0, 360, "Ángulo del degradado");
    }
    return std::nullopt;  // a medium is named by id only; it is not looked up
}

}  // namespace

// The lengths include the "#", so "#FFF" has 4 and "#D4A76A" has 7. Testing them first also keeps
// front() away from an empty text.
bool is_hex_color(std::string_view text) {
    if (text.size() != 4 && text.size() != 5 && text.size() != 7 && text.size() != 9) return false;
    if (text.front() != '#') return false;
    for (char c : text.substr(1)) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

std::optional<std::string> validate_theme(const Theme& theme) {
    const auto& t = theme.text;
    if (auto m = background(theme.background)) return m;
    if (auto m = range(theme.dim, 0, 100, "Oscurecimiento")) return m;
    if (!font_family_ok(t.font_family)) return "La fuente tiene caracteres no permitidos";
    // Every check in the list runs before the loop looks at the first result, so the list order
    // alone picks the message: a weight of 950 with a size of 10 reports the weight. The text size
    // is checked in Auto mode too, and the outline colour even when the width is 0.
    for (auto m : {range(t.weight, 100, 900, "Grosor de la fuente"), range(t.size, 24, 300, "Tamaño de texto"),
                   range(t.line_height, 80, 200, "Interlineado"), range(t.margin_x, 0, 40, "Margen horizontal"),
                   range(t.margin_y, 0, 40, "Margen vertical"), range(t.shadow.blur, 0, 60, "Desenfoque de la sombra"),
                   range(t.shadow.opacity, 0, 100, "Opacidad de la sombra"),
                   range(t.outline.width, 0, 20, "Grosor del contorno"), color(t.color, "Color del texto"),
                   color(t.outline.color, "Color del contorno"),
                   range(theme.reference.size, 20, 100, "Tamaño de la referencia"),
                   color(theme.reference.color, "Color de la referencia"),
                   range(theme.transition.ms, 0, 3000, "Duración de la transición")}) {
        if (m) return m;
    }
    return std::nullopt;
}

namespace {

// The three share everything but their background, weight, colours and shadow.
Theme builtin(ThemeBackground background, std::uint16_t weight, const char* text_color, Shadow shadow,
              const char* reference_color) {
    Theme theme;
    theme.background = std::move(background);
    theme.dim = 0;
    // Designated initialisers must follow the member order of TextStyle. The outline has no width
    // but still carries a valid colour, because validate_theme checks it regardless.
    theme.text = TextStyle{
        .font_family = R"(Inter, "Segoe UI", system-ui, sans-serif)",
        .weight = weight,
        .size_mode = SizeMode::Auto,
        .size = 104,
        .color = text_color,
        .shadow = shadow,
        .outline = {0, "#000000"},
        .align = TextAlign::Center,
        .vertical_align = VerticalAlign::Middle,
        .uppercase = false,
        .line_height = 122,
        .margin_x = 7,
        .margin_y = 13,
    };
    theme.reference = {ReferencePosition::Below, 50, reference_color};
    theme.transition = {TransitionKind::Fade, 300};
    return theme;
}

}  // namespace

const std::array<BuiltinTheme, 3>& builtin_themes() {
    // Built once, on the first call; later calls return a reference to the same table, which lives
    // until the program ends.
    static const std::array<BuiltinTheme, 3> themes = {
        BuiltinTheme{kClassicThemeUuid, "Clásico oscuro",
                     builtin(GradientBackground{"#0B0B0B", "#1a1510", 120}, 700, "#FAFAFA", {18, 75}, "#D4A76A")},
        BuiltinTheme{"builtin-contrast", "Alto contraste",
                     builtin(ColorBackground{"#000000"}, 800, "#FFFFFF", {0, 0}, "#FFD36B")},
        BuiltinTheme{"builtin-light", "Luz", builtin(ColorBackground{"#F5F2EB"}, 700, "#1A1A1A", {0, 0}, "#8A6A3A")},
    };
    return themes;
}

}  // namespace orlenta::themes
