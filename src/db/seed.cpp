#include "db/seed.hpp"

#include "base/json.hpp"

namespace orlenta::db {
namespace {

struct Look {
    Json background;
    int weight;
    const char* text_color;
    int shadow_blur;
    int shadow_opacity;
    const char* reference_color;
};

// Members in the theme document's fixed order; only the look differs between the three.
std::string theme_document(const Look& look) {
    Json text = {
        {"fontFamily", R"(Inter, "Segoe UI", system-ui, sans-serif)"},
        {"weight", look.weight},
        {"sizeMode", "auto"},
        {"size", 104},
        {"color", look.text_color},
        {"shadow", {{"blur", look.shadow_blur}, {"opacity", look.shadow_opacity}}},
        {"outline", {{"width", 0}, {"color", "#000000"}}},
        {"align", "center"},
        {"verticalAlign", "middle"},
        {"uppercase", false},
        {"lineHeight", 122},
        {"marginX", 7},
        {"marginY", 13},
    };
    Json theme = {
        {"background", look.background},
        {"dim", 0},
        {"text", std::move(text)},
        {"reference", {{"position", "below"}, {"size", 50}, {"color", look.reference_color}}},
        {"transition", {{"kind", "fade"}, {"ms", 300}}},
    };
    return compact(theme);
}

Json color_background(const char* color) { return {{"kind", "color"}, {"color", color}}; }

}  // namespace

const std::array<BuiltinTheme, 3>& builtin_themes() {
    static const std::array<BuiltinTheme, 3> themes = {
        BuiltinTheme{"builtin-classic", "Clásico oscuro",
                     theme_document({Json{{"kind", "gradient"}, {"from", "#0B0B0B"}, {"to", "#1a1510"}, {"angle", 120}},
                                     700, "#FAFAFA", 18, 75, "#D4A76A"})},
        BuiltinTheme{"builtin-contrast", "Alto contraste",
                     theme_document({color_background("#000000"), 800, "#FFFFFF", 0, 0, "#FFD36B"})},
        BuiltinTheme{"builtin-light", "Luz",
                     theme_document({color_background("#F5F2EB"), 700, "#1A1A1A", 0, 0, "#8A6A3A"})},
    };
    return themes;
}

DbResult<void> seed_builtin_themes(Connection& conn) {
    for (const auto& theme : builtin_themes()) {
        auto stmt = ORLENTA_TRY(
            conn.prepare("INSERT OR IGNORE INTO themes (uuid, name, builtin, data) VALUES (?1, ?2, 1, ?3)"));
        stmt.bind(1, theme.uuid).bind(2, theme.name).bind(3, theme.data);
        ORLENTA_TRY(stmt.run());
    }
    return {};
}

}  // namespace orlenta::db
