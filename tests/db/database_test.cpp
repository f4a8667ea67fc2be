#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.hpp"
#include "db/schema.hpp"
#include "support/fake_app.hpp"

namespace orlenta::db {
namespace {

std::vector<std::string> names(Connection& conn, const char* type) {
    auto stmt = conn.prepare("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%' ORDER BY name");
    stmt->bind(1, type);
    std::vector<std::string> out;
    while (*stmt->step()) out.push_back(stmt->text(0));
    return out;
}

std::int64_t count(Connection& conn, const char* sql) {
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt.has_value()) << (stmt ? "" : stmt.error().message);
    auto row = stmt->step();
    EXPECT_TRUE(row && *row);
    return stmt->int64(0);
}

TEST(OpenDatabase, CreatesCurrentSchemaInEmptyFolder) {
    testing::TempDir dir;
    auto path = dir.path() / "orlenta.db";
    auto conn = open_database(path);
    ASSERT_TRUE(conn.has_value()) << conn.error().detail;
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(*read_user_version(*conn), static_cast<std::uint32_t>(kSchemaVersion));
    EXPECT_EQ(*count_core_tables(*conn), 3);
    EXPECT_EQ(count(*conn, "SELECT count(*) FROM themes WHERE builtin = 1"), 3);
    EXPECT_EQ(count(*conn, "SELECT count(*) FROM alert_templates"), 3);

    std::vector<std::string> tables;
    for (auto& name : names(*conn, "table"))
        if (name.find("_fts_") == std::string::npos) tables.push_back(name);
    EXPECT_EQ(tables, (std::vector<std::string>{
                          "alert_history", "alert_templates", "app_settings", "bible_books", "bible_fts",
                          "bible_translations", "bible_verses", "import_log", "lower_third_presets", "media",
                          "media_folders", "media_tags", "service_items", "services", "song_blocks", "song_tags",
                          "songs", "songs_fts", "themes"}));
    EXPECT_EQ(names(*conn, "index"),
              (std::vector<std::string>{"ix_alert_history_sent", "ix_media_folder", "ix_media_hash",
                                        "ix_media_tags_tag", "ix_service_items_ref", "ix_services_updated",
                                        "ix_song_blocks_song", "ix_song_tags_tag", "ix_songs_content_hash",
                                        "ix_songs_title", "ux_services_uuid", "ux_songs_source"}));
    EXPECT_EQ(names(*conn, "trigger"),
              (std::vector<std::string>{"trg_bible_ad", "trg_bible_ai", "trg_bible_au", "trg_songs_ad"}));
}

}  // namespace
}  // namespace orlenta::db
