/*
 * Tests the step that turns services stored as one JSON text into rows of service_items. Most
 * tests open an in-memory database at an older schema version, insert legacy rows with plain SQL
 * and then call migrate, which brings the schema to version 7 and converts the data. The order
 * matters, because rows added after the migration would not be converted by it. Starting from
 * versions 2 and 4 must lead to the same services, which expect_migrated checks.
 */
#include <gtest/gtest.h>

#include "db/data_migrations.hpp"
#include "db/migrations.hpp"
#include "db/service_repo.hpp"
#include "schema_fixture.hpp"

namespace orlenta::db {
namespace {

using testing::exec_ok;
using testing::rows;
using testing::scalar;

// Legacy services as a program before structured services stored them.
void add_legacy_services(Connection& conn) {
    // Services 1 to 4 hold an empty list, text that is not JSON, an object, and JSON with
    // something after its end. Service 5 holds 16 items that try the id rule: "song-" in small
    // letters, then an optional plus sign and digits. So song-+12 and song-0012 both mean song 12,
    // while song-12a, "song- 12", song-+-12 and a number too large to hold do not. Of two id
    // members the last one wins, which makes the seventh item song 12.
    exec_ok(conn, R"sql(
INSERT INTO songs (id, uuid, title) VALUES (12, 'u-12', 'Santo'), (40, 'u-40', 'Gloria');
INSERT INTO song_blocks (song_id, kind, number, position, text) VALUES (12, 'verse', 1, 0, 'Santo, santo, santo');
INSERT INTO services (id, name, data, created_at) VALUES
  (1, 'Vacío', '[]', 0),
  (2, 'Roto', 'no es JSON', 86400),
  (3, 'Objeto', '{"items":[]}', 1700000000),
  (4, 'Sobra', '[] []', 0),
  (5, 'Domingo', '[
     {"id":"song-12","title":"Santo","slides":[{"lines":["x"]}]},
     {"id":"song-13","title":"Perdida"},
     {"title":5,"slides":[{"lines":["a",1,"b"]},{}]},
     "suelto",
     {"id":"song-+12"}, {"id":"song-0012"}, {"id":"song-40","id":"song-12"},
     {"id":"song-","title":null}, {"id":"song-+"}, {"id":"song-12a"}, {"id":"song- 12"}, {"id":"Song-12"},
     {"id":"song-+-12"}, {"id":"song-99999999999999999999"}, {"id":12}, {"title":"", "slides":[]}
   ]', 1700000000);
)sql");
}

void expect_migrated(Connection& conn) {
    EXPECT_EQ(scalar(conn, "PRAGMA user_version"), 7);
    // service_date is the UTC day of created_at in seconds: 86400 is one full day, hence
    // 1970-01-02. The old data text stays as it was, even where it could not be read.
    EXPECT_EQ(rows(conn, "SELECT id, service_date, length(uuid), data FROM services ORDER BY id"),
              (std::vector<std::string>{"1|1970-01-01|36|[]", "2|1970-01-02|36|no es JSON",
                                        "3|2023-11-14|36|{\"items\":[]}", "4|1970-01-01|36|[] []",
                                        "5|2023-11-14|36|" + rows(conn, "SELECT data FROM services WHERE id = 5")[0]}));
    EXPECT_EQ(scalar(conn, "SELECT count(DISTINCT uuid) FROM services"), 5);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM service_items WHERE service_id <> 5"), 0);
    // An item becomes a song when its id names a stored song; song 13 does not exist, so that item
    // turns into a text with its old title. Otherwise a title that is missing or not a string
    // becomes "Sin título", but an empty string is kept. Lines that are not strings are dropped,
    // so ["a",1,"b"] gives a and b, and a slide without lines gets an empty list. No item is
    // skipped, so positions match the old list.
    EXPECT_EQ(rows(conn, "SELECT position, kind, ref_id, payload, overrides FROM service_items ORDER BY position"),
              (std::vector<std::string>{
                  R"(0|song|12|{"kind":"song","songId":12}|{})",
                  R"(1|text|NULL|{"kind":"text","title":"Perdida","slides":[]}|{})",
                  R"(2|text|NULL|{"kind":"text","title":"Sin título","slides":[{"lines":["a","b"]},{"lines":[]}]}|{})",
                  R"(3|text|NULL|{"kind":"text","title":"Sin título","slides":[]}|{})",
                  R"(4|song|12|{"kind":"song","songId":12}|{})",
                  R"(5|song|12|{"kind":"song","songId":12}|{})",
                  R"(6|song|12|{"kind":"song","songId":12}|{})",
                  R"(7|text|NULL|{"kind":"text","title":"Sin título","slides":[]}|{})",
                  R"(8|text|NULL|{"kind":"text","title":"Sin título","slides":[]}|{})",
                  R"(9|text|NULL|{"kind":"text","title":"Sin título","slides":[]}|{})",
                  R"(10|text|NULL|{"kind":"text","title":"Sin título","slides":[]}|{})",
                  R"(11|text|NULL|{"kind":"text","title":"Sin título","slides":[]}|{})",
                  R"(12|text|NULL|{"kind":"text","title":"Sin título","slides":[]}|{})",
                  R"(13|text|NULL|{"kind":"text","title":"Sin título","slides":[]}|{})",
                  R"(14|text|NULL|{"kind":"text","title":"Sin título","slides":[]}|{})",
                  R"(15|text|NULL|{"kind":"text","title":"","slides":[]}|{})",
              }));
    // Each of the 16 items gets a uid of its own, at least 36 characters long, the usual length of
    // a UUID with hyphens.
    EXPECT_EQ(scalar(conn, "SELECT count(DISTINCT uid) FROM service_items"), 16);
    EXPECT_EQ(scalar(conn, "SELECT min(length(uid)) FROM service_items"), 36);
    // The migrated services load and save like any other.
    auto service = service_repo::get_service(conn, 5);
    ASSERT_TRUE(service) << service.error().text();
    EXPECT_EQ(service->items.size(), 16u);
    EXPECT_TRUE(service_repo::update_service(conn, 5, {"Domingo", std::nullopt, std::nullopt, std::nullopt}, service->items));
}

TEST(DataMigrations, LegacyServicesFromVersion4) {
    auto conn = testing::memory_at(4);
    add_legacy_services(conn);
    ASSERT_TRUE(migrate(conn));
    expect_migrated(conn);
}

// The longer way from version 2 also has to fill in the song data that later versions rely on.
TEST(DataMigrations, LegacyServicesFromVersion2) {
    auto conn = testing::memory_at(2);
    add_legacy_services(conn);
    ASSERT_TRUE(migrate(conn));
    expect_migrated(conn);
    // Every song gets its full-text row back and a lyrics hash when it has lyrics.
    EXPECT_EQ(rows(conn, "SELECT rowid, title, lyrics FROM songs_fts ORDER BY rowid"),
              (std::vector<std::string>{"12|Santo|Santo, santo, santo", "40|Gloria|"}));
    // Song 40 has no blocks: its hash stays NULL, while its search row above exists with empty
    // lyrics.
    EXPECT_EQ(rows(conn, "SELECT id, length(content_hash) FROM songs ORDER BY id"),
              (std::vector<std::string>{"12|16", "40|NULL"}));
}

TEST(DataMigrations, ServicesWithAUuidAreLeftAlone) {
    auto conn = testing::memory_at(7);
    // The schema is already at version 7, so the data step is called directly. A uuid marks the
    // service as converted: its list would give one item, yet no item, date or new uuid is
    // written.
    exec_ok(conn, R"sql(INSERT INTO services (id, uuid, name, data, created_at) VALUES (1, 'keep', 'Nuevo', '[{"title":"x"}]', 0);)sql");
    ASSERT_TRUE(migrate_legacy_services(conn));
    EXPECT_EQ(rows(conn, "SELECT uuid, service_date FROM services"), std::vector<std::string>{"keep|NULL"});
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM service_items"), 0);
}

TEST(DataMigrations, OversizedOrDeepLegacyDataGivesNoItems) {
    auto conn = testing::memory_at(4);
    // 301 nested arrays in valid JSON, so the depth is what stands in the way; the next text is
    // valid too, but its title alone takes 17 MiB.
    auto deep = "[" + std::string(300, '[') + std::string(300, ']') + "]";
    auto big = R"([{"title":")" + std::string(17 * 1024 * 1024, 'a') + R"("}])";
    auto insert = conn.prepare("INSERT INTO services (name, data) VALUES ('x', ?1)").value();
    for (const auto& data : {deep, big}) {
        // SQLite refuses new values for a statement that has run until it is reset; before the
        // first run the reset does no harm.
        insert.reset();
        insert.bind(1, data);
        ASSERT_TRUE(insert.run());
    }
    ASSERT_TRUE(migrate(conn));
    // The services themselves still get a uuid and a date. Data that cannot be read costs them
    // their items, not the migration.
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM services WHERE uuid IS NOT NULL AND service_date IS NOT NULL"), 2);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM service_items"), 0);
}

// At version 4 services has no uuid column, so the trigger is created before the column it watches
// and fires once the migration fills that column for service 5. The version number, the new table
// and the new column must all be gone afterwards, which shows that schema and data changes share
// one transaction.
TEST(DataMigrations, AFailureRollsTheWholeRunBack) {
    auto conn = testing::memory_at(4);
    add_legacy_services(conn);
    // A service whose items cannot be written fails the migration, and the runner undoes everything.
    exec_ok(conn, "CREATE TEMP TRIGGER refuse AFTER UPDATE OF uuid ON services WHEN new.id = 5 BEGIN SELECT RAISE(ABORT, 'lleno'); END");
    auto result = migrate(conn);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "error de base de datos: lleno");
    EXPECT_EQ(scalar(conn, "PRAGMA user_version"), 4);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM sqlite_master WHERE name = 'service_items'"), 0);
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM pragma_table_info('services') WHERE name = 'uuid'"), 0);
}

}  // namespace
}  // namespace orlenta::db
