/*
 * Checks the themes and alert templates that a new library starts with. One test opens a database
 * file the way the application code does and reads the seeded rows, one compares the theme
 * definitions directly, and one runs the theme seeding by hand on a bare schema. Together they fix
 * both the content of the rows and the rule that existing rows win over built-in ones.
 */
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "db/database.hpp"
#include "db/seed.hpp"
#include "schema_fixture.hpp"
#include "support/fake_app.hpp"

namespace orlenta::db {
namespace {

using testing::rows;

TEST(Seed, NewLibraryHoldsBuiltinThemesAndAlertTemplates) {
    // Declared before the connection, so it outlives the connection to the file inside it.
    orlenta::testing::TempDir dir;
    auto conn = open_database(dir.path() / "orlenta.db");
    ASSERT_TRUE(conn.has_value());
    EXPECT_EQ(rows(*conn, "SELECT id, uuid, name, builtin FROM themes ORDER BY id"),
              (std::vector<std::string>{"1|builtin-classic|Clásico oscuro|1", "2|builtin-contrast|Alto contraste|1",
                                        "3|builtin-light|Luz|1"}));
    EXPECT_EQ(rows(*conn, "SELECT id, text FROM alert_templates ORDER BY id"),
              (std::vector<std::string>{"1|Padres del niño #__ favor de pasar a Cuna",
                                        "2|Favor de mover el vehículo con placas __",
                                        "3|Faltan __ minutos para comenzar"}));
    // The stored text is compared as a string, so key order and spacing count, not just the
    // values.
    EXPECT_EQ(rows(*conn, "SELECT data FROM themes WHERE uuid = 'builtin-classic'"),
              std::vector<std::string>{
                  R"({"background":{"kind":"gradient","from":"#0B0B0B","to":"#1a1510","angle":120},"dim":0,)"
                  R"("text":{"fontFamily":"Inter, \"Segoe UI\", system-ui, sans-serif","weight":700,"sizeMode":"auto",)"
                  R"("size":104,"color":"#FAFAFA","shadow":{"blur":18,"opacity":75},"outline":{"width":0,"color":"#000000"},)"
                  R"("align":"center","verticalAlign":"middle","uppercase":false,"lineHeight":122,"marginX":7,"marginY":13},)"
                  R"("reference":{"position":"below","size":50,"color":"#D4A76A"},"transition":{"kind":"fade","ms":300}})"});
}

TEST(Seed, ThemesDifferOnlyInTheirLook) {
    // Index 1 is the high-contrast theme and index 2 the light one, in the same order as the ids
    // above.
    const auto& themes = builtin_themes();
    auto contrast = Json::parse(themes[1].data);
    auto light = Json::parse(themes[2].data);
    EXPECT_EQ(contrast["background"], Json::parse(R"({"kind":"color","color":"#000000"})"));
    EXPECT_EQ(light["background"], Json::parse(R"({"kind":"color","color":"#F5F2EB"})"));
    EXPECT_EQ(contrast["text"]["weight"], 800);
    EXPECT_EQ(light["text"]["weight"], 700);
    EXPECT_EQ(contrast["text"]["color"], "#FFFFFF");
    EXPECT_EQ(light["text"]["color"], "#1A1A1A");
    EXPECT_EQ(contrast["text"]["shadow"], Json::parse(R"({"blur":0,"opacity":0})"));
    EXPECT_EQ(contrast["reference"]["color"], "#FFD36B");
    EXPECT_EQ(light["reference"]["color"], "#8A6A3A");
    // Blanks the fields that may differ, in both copies, so that the comparison after the loop
    // covers all the rest. A new difference between the two themes fails there until its field is
    // added here.
    for (auto* theme : {&contrast, &light}) {
        (*theme)["background"] = nullptr;
        (*theme)["text"]["weight"] = (*theme)["text"]["color"] = (*theme)["text"]["shadow"] = nullptr;
        (*theme)["reference"]["color"] = nullptr;
    }
    EXPECT_EQ(contrast, light);
}

TEST(Seed, SeedingAgainChangesNothing) {
    auto conn = testing::memory_at(kSchemaVersion);
    // Takes a built-in uuid for a user's own row before seeding. The uuid decides whether a theme
    // is present, so the name, the flag and the data must all survive.
    testing::exec_ok(conn, "INSERT INTO themes (uuid, name, builtin, data) VALUES ('builtin-light', 'Mía', 0, '{}')");
    ASSERT_TRUE(seed_builtin_themes(conn).has_value());
    ASSERT_TRUE(seed_builtin_themes(conn).has_value());
    // The first run adds the two missing themes and the second adds none. The user's row comes
    // first because it has the lowest id.
    EXPECT_EQ(rows(conn, "SELECT uuid, name, builtin FROM themes ORDER BY id"),
              (std::vector<std::string>{"builtin-light|Mía|0", "builtin-classic|Clásico oscuro|1",
                                        "builtin-contrast|Alto contraste|1"}));
    EXPECT_EQ(rows(conn, "SELECT data FROM themes WHERE uuid = 'builtin-light'"), std::vector<std::string>{"{}"});
}

}  // namespace
}  // namespace orlenta::db
