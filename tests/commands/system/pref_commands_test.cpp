/*
 * Tests the two preference commands, which keep JSON documents as text under a short list of known
 * keys. get() and set() send their arguments through the full command table, and a test that needs
 * storage calls open_library first. The cases cover the order of the checks, exact storage, the
 * size limit in bytes and which connection serves a read.
 */
#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "core/app_state.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

class Prefs : public ::testing::Test {
protected:
    void open_library() {
        auto conn = db::open_database(dir.path() / "orlenta.db");
        ASSERT_TRUE(conn) << display_app_error(conn.error());
        **lock_state(app.state().db) = std::move(*conn);
    }
    testing::CallOutcome get(const std::string& key) {
        return testing::call(table, app, "get_pref", Json{{"key", key}}.dump());
    }
    // The value may be any JSON, so tests can also send null, which deletes, or a type the command
    // refuses.
    testing::CallOutcome set(const std::string& key, const Json& value) {
        return testing::call(table, app, "set_pref", Json{{"key", key}, {"value", value}}.dump());
    }
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

// Argument types and the key are checked before the database is asked for. The size of the value
// is checked after it, so the 70000 byte text still gets the not-ready answer.
TEST_F(Prefs, BeforeBootEveryCallWaitsForTheDatabaseButBadKeysFailFirst) {
    EXPECT_EQ(get("shortcuts").text, "la base de datos aún no está lista");
    EXPECT_EQ(set("shortcuts", nullptr).text, "la base de datos aún no está lista");
    EXPECT_EQ(set("shortcuts", std::string(70000, 'x')).text, "la base de datos aún no está lista");
    EXPECT_EQ(get("Shortcuts").text, "preferencia desconocida: Shortcuts");
    EXPECT_EQ(set("default_theme", "1").text, "preferencia desconocida: default_theme");
    EXPECT_EQ(testing::call(table, app, "get_pref", "{}").text,
              "invalid args `key` for command `get_pref`: command get_pref missing required key key");
    EXPECT_TRUE(set("shortcuts", 5).text.starts_with("invalid args `value` for command `set_pref`: "));
}

TEST_F(Prefs, StoresTheTextUnchangedAndDeletesOnNull) {
    open_library();
    EXPECT_EQ(get("shortcuts").text, "null");
    EXPECT_EQ(set("shortcuts", nullptr).text, "null");  // no row: still fine
    // The leading space and the final line break would vanish if the document were parsed and
    // written out again, so getting them back proves the text is stored as sent.
    const std::string doc = " {\"take\": [\"Space\"]}\n";
    EXPECT_EQ(set("shortcuts", doc).text, "null");
    EXPECT_EQ(get("shortcuts").text, Json(doc).dump());
    // The text "null" is a document to be stored, unlike a JSON null, which removes the row. It
    // reads back as a quoted string.
    EXPECT_EQ(set("displays_config", "null").text, "null");
    EXPECT_EQ(get("displays_config").text, R"("null")");

    // The value must be exactly one JSON document: loose words are refused with the position of
    // the error, and so are two documents in a row. The stored value survives both.
    auto bad = set("shortcuts", "palabras sueltas");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.text.find("line 1, column"), std::string::npos) << bad.text;
    EXPECT_FALSE(set("shortcuts", "{} {}").ok);
    EXPECT_EQ(get("shortcuts").text, Json(doc).dump());

    EXPECT_EQ(testing::call(table, app, "set_pref", R"({"key":"shortcuts"})").text, "null");  // absent value
    EXPECT_EQ(get("shortcuts").text, "null");
}

TEST_F(Prefs, SizeLimitCountsBytesNotCharacters) {
    open_library();
    auto quoted = [](const std::string& inner) { return "\"" + inner + "\""; };
    std::string two_byte;
    // Each "é" takes two bytes in UTF-8, so a limit counted in characters would let through twice
    // the size.
    for (int i = 0; i < 32767; ++i) two_byte += "é";
    const std::string exact = quoted(two_byte);  // 2 + 65534 bytes, 32767 characters inside
    ASSERT_EQ(exact.size(), 65536u);
    EXPECT_EQ(set("shortcuts", exact).text, "null");
    EXPECT_EQ(get("shortcuts").text, Json(exact).dump());
    // The limit of 65536 is inclusive. One "a" more makes 65537 bytes and is refused; a trailing
    // space counts too, though it means nothing in JSON.
    EXPECT_EQ(set("shortcuts", quoted(two_byte + "é")).text, "la preferencia es demasiado grande");
    EXPECT_EQ(set("shortcuts", quoted(two_byte + "a")).text, "la preferencia es demasiado grande");
    EXPECT_EQ(set("shortcuts", exact + " ").text, "la preferencia es demasiado grande");
    EXPECT_EQ(get("shortcuts").text, Json(exact).dump());
}

TEST_F(Prefs, ReadsFromTheReadOnlyConnectionWhenOpen) {
    open_library();
    EXPECT_EQ(set("displays_config", R"({"autoOpen":["A"]})").text, "null");
    auto read = db::open_read_connection(dir.path() / "orlenta.db");
    ASSERT_TRUE(read);
    **lock_state(app.state().read_db) = std::move(*read);
    // With the main lock unusable, the read can only have come from the other connection, while a
    // write still needs the main one.
    app.state().db.poison();
    EXPECT_EQ(get("displays_config").text, Json(R"({"autoOpen":["A"]})").dump());
    EXPECT_EQ(set("displays_config", "{}").text, "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace orlenta
