/*
 * Builds the built-in theme documents once and inserts them as rows marked builtin, during
 * migration from versions before 6.
 */
#include "db/seed.hpp"

#include "domain/theme_json.hpp"

namespace orlenta::db {

const std::array<BuiltinTheme, 3>& builtin_themes() {
    // The documents come from the one definition of the factory themes.
    static const std::array<BuiltinTheme, 3> themes = [] {
        std::array<BuiltinTheme, 3> out;
        const auto& source = themes::builtin_themes();
        // Copies by index, so the source list must hold at least three themes.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = {source[i].uuid, source[i].name, themes::write_theme_json(source[i].theme)};
        return out;
    }();
    return themes;
}

DbResult<void> seed_builtin_themes(Connection& conn) {
    for (const auto& theme : builtin_themes()) {
        // A repeat run keeps existing rows, edits included. OR IGNORE also silently skips a blank
        // name.
        auto stmt = ORLENTA_TRY(
            conn.prepare("INSERT OR IGNORE INTO themes (uuid, name, builtin, data) VALUES (?1, ?2, 1, ?3)"));
        stmt.bind(1, theme.uuid).bind(2, theme.name).bind(3, theme.data);
        ORLENTA_TRY(stmt.run());
    }
    return {};
}

}  // namespace orlenta::db
