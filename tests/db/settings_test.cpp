/*
 * Stores, replaces, reads and deletes settings by key, then checks the texts that a database error
 * turns into. Results come wrapped: the success cases dereference them, and the failure cases look
 * at has_value() or error(). A key that is not there is a successful read holding nullopt, which
 * keeps it apart from an SQL failure.
 */
#include <gtest/gtest.h>

#include "db/db_error.hpp"
#include "db/settings.hpp"
#include "schema_fixture.hpp"

namespace orlenta::db {
namespace {

TEST(Settings, RoundTrip) {
    auto conn = testing::memory_at(kSchemaVersion);
    EXPECT_EQ(*get_setting(conn, "shortcuts"), std::nullopt);

    // Writing returns 1 both for a new key and for one it replaces, and the table still holds a
    // single row afterwards.
    EXPECT_EQ(*put_setting(conn, "shortcuts", R"({"take":"Enter"})"), 1);
    EXPECT_EQ(*put_setting(conn, "shortcuts", R"({"take":"Space"})"), 1);
    EXPECT_EQ(*get_setting(conn, "shortcuts"), R"({"take":"Space"})");
    EXPECT_EQ(testing::scalar(conn, "SELECT count(*) FROM app_settings"), 1);

    // An empty text is a stored value, not a missing one. Key case counts, so "Shortcuts" finds
    // nothing.
    EXPECT_EQ(*put_setting(conn, "default_theme", ""), 1);
    EXPECT_EQ(*get_setting(conn, "default_theme"), std::optional<std::string>(""));
    EXPECT_EQ(*get_setting(conn, "Shortcuts"), std::nullopt);

    // Texts come back byte for byte, a NUL included.
    std::string odd("a\0b ñ \"'; DROP TABLE app_settings; --", 38);
    // The length 38 counts bytes, with ñ taking two in UTF-8; without it the string would end at
    // the NUL, as just "a".
    EXPECT_EQ(*put_setting(conn, "church_profile", odd), 1);
    EXPECT_EQ(*get_setting(conn, "church_profile"), odd);

    // Deleting takes the one key only, and a missing key is no failure.
    ASSERT_TRUE(delete_setting(conn, "shortcuts"));
    ASSERT_TRUE(delete_setting(conn, "shortcuts"));
    EXPECT_EQ(*get_setting(conn, "shortcuts"), std::nullopt);
    EXPECT_EQ(*get_setting(conn, "church_profile"), odd);
}

TEST(Settings, FailuresAreTheLibrarysErrors) {
    auto conn = testing::memory_at(5);  // no app_settings table yet
    auto got = get_setting(conn, "shortcuts");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, "no such table: app_settings");
    EXPECT_FALSE(put_setting(conn, "shortcuts", "{}").has_value());
    EXPECT_FALSE(delete_setting(conn, "shortcuts").has_value());
}

TEST(DbError, Texts) {
    struct Case {
        DbError error;
        const char* text;
        const char* diagnostic;
    } cases[] = {
        {DbError::invalid("El servicio no existe"), "El servicio no existe", R"(Invalid("El servicio no existe"))"},
        {SqliteError{SQLITE_BUSY, "database is locked"}, "error de base de datos: database is locked",
         R"(Sqlite(code 5, "database is locked"))"},
        {JsonError{"expected value at line 1 column 2"},
         "datos de servicio ilegibles: expected value at line 1 column 2",
         R"(Json("expected value at line 1 column 2"))"},
    };
    // The application error carries the plain text, not the diagnostic with its quotes and code,
    // and its kind is Message in all three cases.
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.text(), c.text);
        EXPECT_EQ(c.error.diagnostic(), c.diagnostic);
        auto app = to_app_error(c.error);
        EXPECT_EQ(app.kind, AppError::Kind::Message);
        EXPECT_EQ(app.detail, c.text);
        EXPECT_EQ(to_database_error(c.error).message, c.text);
    }
}

}  // namespace
}  // namespace orlenta::db
