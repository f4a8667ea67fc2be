/*
 * Exercises the theme commands from the outside: JSON text goes through the command table and
 * comes back as text, against an in-memory database that the migrations have set up. The tests
 * send commands through ok and refused, which also check the outcome, and go round the commands
 * with rows and exec to inspect stored data or to prepare states no command would produce. Those
 * two take the database lock for a single statement and release it on return. Error texts are
 * compared literally, so rewording a message means changing it here too.
 */
#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "db/migrations.hpp"
#include "db/schema_fixture.hpp"
#include "domain/theme.hpp"
#include "domain/theme_json.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

using testing::call;

// googletest builds a new fixture for each test, so ids start afresh every time. The tests rely on
// that: id 1 is "Clásico oscuro" and id 3 is "Luz".
class ThemeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        auto conn = db::Connection::open_memory();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // connection that failed to open or migrate.
        ASSERT_TRUE(conn);
        // The tests expect the three built-in themes to be stored once this returns; nothing else
        // in the fixture inserts them.
        ASSERT_TRUE(db::migrate(*conn));
        **app.state().db.lock() = std::move(*conn);
    }

    // A refusal fails the test but does not stop it. Its text is plain prose, not JSON, so it is
    // never parsed and the caller gets a null value instead.
    Json ok(const std::string& command, const std::string& args) {
        auto out = call(table, app, command, args);
        EXPECT_TRUE(out.ok) << command << ": " << out.text;
        return out.ok ? Json::parse(out.text) : Json();
    }
    // Returns the refusal text for the caller to compare; an unexpected success fails here and
    // shows what was answered.
    std::string refused(const std::string& command, const std::string& args) {
        auto out = call(table, app, command, args);
        EXPECT_FALSE(out.ok) << command << " answered " << out.text;
        return out.text;
    }
    // Gives one string per row, with columns joined by "|" and a database null spelled NULL, as in
    // "s1|NULL".
    std::vector<std::string> rows(const std::string& sql) {
        auto guard = app.state().db.lock();
        // The three stars pass through the lock result, the guard and the optional connection, so
        // this needs a lock that is not poisoned and a database that is present.
        return db::testing::rows(***guard, sql);
    }
    void exec(const std::string& sql) {
        auto guard = app.state().db.lock();
        db::testing::exec_ok(***guard, sql);
    }
    std::vector<std::string> names(const Json& list) {
        std::vector<std::string> out;
        for (const auto& row : list["themes"]) out.push_back(row["name"]);
        return out;
    }
    // The document is already JSON text, so callers splice it into the arguments unquoted. Index 2
    // is the light theme, the same one stored under id 3.
    std::string light_json() { return themes::write_theme_json(themes::builtin_themes()[2].theme); }
    // A null id asks save_theme for a new row, whose id is returned. The name is pasted in without
    // escaping, so it must not contain quotes or backslashes.
    std::int64_t create(const std::string& name) {
        return ok("save_theme", R"({"id":null,"name":")" + name + R"(","theme":)" + light_json() + "}")["id"];
    }

    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

TEST_F(ThemeCommands, NewLibraryListsTheBuiltinsWithTheirDocuments) {
    auto list = ok("list_themes", "{}");
    EXPECT_EQ(names(list), (std::vector<std::string>{"Alto contraste", "Clásico oscuro", "Luz"}));
    EXPECT_EQ(list["defaultUuid"], "builtin-classic");
    for (const auto& row : list["themes"]) EXPECT_EQ(row["builtin"], true);
    std::vector<std::string> keys;
    // Collects the keys in the order they are iterated, so the comparison pins the order of the
    // fields in a row and not just their presence.
    for (auto it = list["themes"][1].begin(); it != list["themes"][1].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "uuid", "name", "builtin", "theme", "updatedAt"}));
    // The list is sorted by name while builtin_themes() has its own order: "Clásico oscuro" is at
    // 1 in the list and at 0 there.
    EXPECT_EQ(list["themes"][1]["theme"].dump(), themes::write_theme_json(themes::builtin_themes()[0].theme));
}

TEST_F(ThemeCommands, SaveCreatesTrimmedUserThemesSortedAfterBuiltins) {
    auto row = ok("save_theme", R"({"name":"  Domingo  ","theme":)" + light_json() + "}");
    EXPECT_EQ(row["name"], "Domingo");
    EXPECT_EQ(row["builtin"], false);
    // 36 is the length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(row["uuid"].get<std::string>().size(), 36u);
    EXPECT_EQ(row["theme"].dump(), light_json());
    create("beta");
    create("Alpha");
    create("álamo");
    // Built-ins come first, then user themes without regard to ASCII case, so "Alpha" precedes
    // "beta" and "beta" precedes "Domingo". The accented "álamo" is not folded to "a" and ends up
    // last.
    EXPECT_EQ(names(ok("list_themes", "{}")),
              (std::vector<std::string>{"Alto contraste", "Clásico oscuro", "Luz", "Alpha", "beta", "Domingo", "álamo"}));
}

TEST_F(ThemeCommands, SaveRefusesInOrderWithSpanishMessages) {
    auto theme = light_json();
    auto bad = theme;
    // Seven characters, the length of "dim":0 with its quotes, are swapped for a value one above
    // the allowed maximum of 100.
    bad.replace(bad.find(R"("dim":0)"), 7, R"("dim":101)");
    struct Case {
        std::string args;
        std::string message;
    };
    // Several cases are wrong in two ways at once, which fixes the order of the checks. Id 1 is a
    // built-in, yet a blank name or an out-of-range value is reported first; only a valid name and
    // theme reach the built-in refusal. The duplicate case drops the closing brace of the document
    // and appends a second "dim".
    const Case cases[] = {
        {R"({"id":null,"name":"   ","theme":)" + theme + "}", "El tema necesita un nombre"},
        {R"({"id":1,"name":" ","theme":)" + theme + "}", "El tema necesita un nombre"},
        {R"({"id":1,"name":"x","theme":)" + bad + "}", "Oscurecimiento debe estar entre 0 y 100"},
        {R"({"id":999,"name":"x","theme":)" + theme + "}", "El tema no existe"},
        {R"({"id":1,"name":"Mío","theme":)" + theme + "}",
         "Los temas de fábrica no se pueden editar: duplícalo para personalizarlo"},
        {R"({"name":"x","theme":{"dim":0}})",
         "invalid args `theme` for command `save_theme`: missing field `background`"},
        {R"({"name":"x","theme":)" + theme.substr(0, theme.size() - 1) + R"(,"dim":1}})",
         "invalid args `theme` for command `save_theme`: duplicate field in `theme`"},
        {R"({"name":"x"})", "invalid args `theme` for command `save_theme`: command save_theme missing required key theme"},
    };
    for (const auto& c : cases) EXPECT_EQ(refused("save_theme", c.args), c.message) << c.args;
    // After all the refusals the table still holds just the three built-ins, and the one that was
    // targeted keeps its name.
    EXPECT_EQ(rows("SELECT count(*) FROM themes"), std::vector<std::string>{"3"});
    EXPECT_EQ(rows("SELECT name FROM themes WHERE id = 1"), std::vector<std::string>{"Clásico oscuro"});
}

TEST_F(ThemeCommands, UpdateDuplicateAndDefault) {
    auto id = create("Mío");
    // An old timestamp makes the later comparison certain without waiting for the clock to move
    // on.
    exec("UPDATE themes SET updated_at = 5 WHERE id = " + std::to_string(id));
    auto updated = ok("save_theme", R"({"id":)" + std::to_string(id) + R"(,"name":" Mío ","theme":)" + light_json() + "}");
    EXPECT_GT(updated["updatedAt"].get<std::int64_t>(), 5);

    // The raw string needs the extra delimiter x because the name ends in a parenthesis followed
    // by a quote, which would otherwise close the literal early.
    auto copy = ok("duplicate_theme", R"x({"id":3,"name":"Luz (copia)"})x");
    EXPECT_EQ(copy["builtin"], false);
    EXPECT_NE(copy["uuid"], "builtin-light");
    EXPECT_EQ(copy["theme"].dump(), light_json());
    EXPECT_EQ(refused("duplicate_theme", R"({"id":77,"name":"x"})"), "El tema no existe");
    EXPECT_EQ(refused("duplicate_theme", R"({"id":3,"name":""})"), "El tema necesita un nombre");

    EXPECT_EQ(ok("set_default_theme", R"({"uuid":"builtin-contrast"})"), Json(nullptr));
    EXPECT_EQ(ok("list_themes", "{}")["defaultUuid"], "builtin-contrast");
    // Unlike a theme name, the uuid is not trimmed: a leading space makes it unknown, and the
    // default chosen before stays stored.
    EXPECT_EQ(refused("set_default_theme", R"({"uuid":" builtin-light"})"), "El tema no existe");
    EXPECT_EQ(rows("SELECT value FROM app_settings WHERE key = 'default_theme'"),
              std::vector<std::string>{"builtin-contrast"});
    // A setting that names no theme falls back without being rewritten.
    exec("UPDATE app_settings SET value = 'gone' WHERE key = 'default_theme'");
    EXPECT_EQ(ok("list_themes", "{}")["defaultUuid"], "builtin-classic");
    EXPECT_EQ(rows("SELECT value FROM app_settings WHERE key = 'default_theme'"), std::vector<std::string>{"gone"});
}

TEST_F(ThemeCommands, DeleteClearsTheDefaultAndServiceReferences) {
    auto id = create("Mío");
    auto uuid = rows("SELECT uuid FROM themes WHERE id = " + std::to_string(id))[0];
    ok("set_default_theme", R"({"uuid":")" + uuid + R"("})");
    // Two services use the theme about to be deleted and the third uses a built-in, so the test
    // can tell clearing the matching references from clearing them all.
    exec("INSERT INTO services (uuid, name, data, default_theme) VALUES ('s1', 'A', '[]', '" + uuid +
         "'), ('s2', 'B', '[]', '" + uuid + "'), ('s3', 'C', '[]', 'builtin-light')");
    EXPECT_EQ(refused("delete_theme", R"({"id":1})"), "Los temas de fábrica no se pueden borrar");
    EXPECT_EQ(refused("delete_theme", R"({"id":999})"), "El tema no existe");
    // delete_theme answers with the refreshed list, so the fallback default is visible without a
    // second call.
    auto list = ok("delete_theme", R"({"id":)" + std::to_string(id) + "}");
    EXPECT_EQ(list["defaultUuid"], "builtin-classic");
    EXPECT_EQ(list["themes"].size(), 3u);
    EXPECT_EQ(rows("SELECT count(*) FROM app_settings WHERE key = 'default_theme'"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT uuid, default_theme FROM services ORDER BY uuid"),
              (std::vector<std::string>{"s1|NULL", "s2|NULL", "s3|builtin-light"}));
}

TEST_F(ThemeCommands, DeleteIsAllOrNothing) {
    auto id = create("Mío");
    auto uuid = rows("SELECT uuid FROM themes WHERE id = " + std::to_string(id))[0];
    ok("set_default_theme", R"({"uuid":")" + uuid + R"("})");
    exec("INSERT INTO services (uuid, name, data, default_theme) VALUES ('s1', 'A', '[]', '" + uuid + "')");
    // The trigger makes the deletion of the theme row itself fail. The setting and the service
    // reference must then still hold the uuid, which requires all the changes to share one
    // transaction.
    exec("CREATE TRIGGER no_delete BEFORE DELETE ON themes BEGIN SELECT RAISE(ABORT, 'bloqueado'); END");
    EXPECT_EQ(refused("delete_theme", R"({"id":)" + std::to_string(id) + "}"), "error de base de datos: bloqueado");
    EXPECT_EQ(rows("SELECT value FROM app_settings WHERE key = 'default_theme'"), std::vector<std::string>{uuid});
    EXPECT_EQ(rows("SELECT default_theme FROM services"), std::vector<std::string>{uuid});
}

TEST_F(ThemeCommands, UnreadableRowIsListedFlaggedAndCanBeDeleted) {
    auto id = create("Roto");
    auto uuid = rows("SELECT uuid FROM themes WHERE id = " + std::to_string(id))[0];
    ok("set_default_theme", R"({"uuid":")" + uuid + R"("})");
    // This is valid JSON but lacks the required "background", so the row can be read from the
    // database while its theme cannot be decoded.
    exec("UPDATE themes SET data = '{\"dim\":0}' WHERE id = " + std::to_string(id));
    auto list = ok("list_themes", "{}");
    EXPECT_EQ(names(list), (std::vector<std::string>{"Alto contraste", "Clásico oscuro", "Luz", "Roto"}));
    // Still the default, so the screen marks it; only its document is missing.
    EXPECT_EQ(list["defaultUuid"], uuid);
    const auto& broken = list["themes"][3];
    EXPECT_EQ(broken["id"], id);
    EXPECT_TRUE(broken["theme"].is_null());
    EXPECT_TRUE(broken["unreadable"].get<std::string>().starts_with("tema ilegible: missing field `background`"));
    // Readable rows leave the key out altogether instead of carrying it as null.
    EXPECT_FALSE(list["themes"][0].contains("unreadable"));
    auto sid = std::to_string(id);
    // Copying needs the decoded document and is refused with the same reason; deleting does not
    // need it, so a broken theme can still be removed.
    EXPECT_TRUE(refused("duplicate_theme", R"({"id":)" + sid + R"(,"name":"x"})")
                    .starts_with("tema ilegible: missing field `background` at line 1 column "));
    EXPECT_EQ(ok("delete_theme", R"({"id":)" + sid + "}")["themes"].size(), 3u);
    EXPECT_EQ(rows("SELECT count(*) FROM themes"), std::vector<std::string>{"3"});
}

// Emptying the optional connection that SetUp filled reproduces the state before a database is
// opened. Both a reading and a writing command must answer with the same message.
TEST_F(ThemeCommands, NoDatabaseYet) {
    **app.state().db.lock() = std::nullopt;
    EXPECT_EQ(refused("list_themes", "{}"), "la base de datos aún no está lista");
    EXPECT_EQ(refused("set_default_theme", R"({"uuid":"builtin-light"})"), "la base de datos aún no está lista");
}

}  // namespace
}  // namespace orlenta
