/*
 * Checks how services and their ordered items are stored, loaded, listed and copied. Data goes in
 * through the repository and is read back both through it and through plain SQL, so the tests
 * cover the stored columns as well as the round trip. Several tests damage rows or block inserts
 * with SQL, because the repository itself refuses such data, and then expect an error and an
 * unchanged database. An update replaces the whole item list, and position in the list is what
 * defines the order.
 */
#include <gtest/gtest.h>

#include "db/schema_fixture.hpp"
#include "db/service_repo.hpp"
#include "domain/service_items_json.hpp"

namespace orlenta::db {
namespace {

using service_items::ItemRecord;
using service_items::ServiceInput;
using testing::exec_ok;
using testing::rows;
using testing::scalar;

// Goes through the same text parsers as stored data, and takes their value without a check, so the
// JSON passed in must be readable.
ItemRecord item(std::string uid, const char* payload, const char* overrides = "{}") {
    return ItemRecord{std::move(uid), service_items::item_payload_from_text(payload).value(),
                      service_items::item_overrides_from_text(overrides).value()};
}

// Ten kinds of item, with the announcement given twice, with and without media. The song and media
// ids point to no rows, which works because ref_id is not bound by a foreign key. Other tests rely
// on there being 11 items, on their order and on uids such as 's', 'p' and 'h'.
std::vector<ItemRecord> sample_items() {
    return {
        item("s", R"({"kind":"song","songId":12})", R"({"operatorNotes":"lento"})"),
        item("p", R"({"kind":"scripture","translation":"RVR","secondary":null,"book":43,"segments":[],"mode":{"kind":"verses","count":2}})"),
        item("i", R"({"kind":"image","mediaId":3})"),
        item("v", R"({"kind":"video","mediaId":4})"),
        item("t", R"({"kind":"text","title":"T","slides":[{"lines":["a"]}]})", R"({"background":{"kind":"media","mediaId":7}})"),
        item("c", R"({"kind":"countdown","title":"C","message":"","target":{"mode":"at","time":"10:30"}})"),
        item("l", R"({"kind":"logo"})"),
        item("b", R"({"kind":"blank"})"),
        item("h", R"({"kind":"header","title":"H"})"),
        item("a1", R"({"kind":"announcement","title":"A","body":"","mediaId":5,"layout":"text_only"})"),
        item("a2", R"({"kind":"announcement","title":"A","body":"","mediaId":null,"layout":"text_only"})"),
    };
}

class ServiceRepo : public ::testing::Test {
protected:
    Connection conn = testing::memory_at(7);

    // Adds a service without items and returns its id; items can only be added by a later update.
    std::int64_t create(const ServiceInput& input = {"Culto", "2024-05-05", std::nullopt, std::nullopt}) {
        return service_repo::insert_service(conn, input).value();
    }
};

TEST_F(ServiceRepo, InsertTrimsTheHeaderAndGivesAUuid) {
    // Trimming covers the no-break space U+00A0 as well as ordinary blanks. Optional fields that
    // are empty, or empty after trimming, are stored as NULL, not as an empty string.
    auto id = create({"  Culto dominical \u00a0", "2024-05-05", "", " \t\u00a0 "});
    // The final column is a comparison, so the 1 at the end of the expected row means both
    // timestamps are equal on a new service.
    auto row = rows(conn, "SELECT name, data, service_date, default_theme, notes, created_at = updated_at FROM services");
    EXPECT_EQ(row, std::vector<std::string>{"Culto dominical|[]|2024-05-05|NULL|NULL|1"});
    auto service = service_repo::get_service(conn, id).value();
    EXPECT_EQ(service.meta.uuid.size(), 36u);
    // In the 36-character form, index 14 holds the version and index 19 the variant. The digit 4
    // there, and one of 8, 9, a or b here below, mark a random UUID.
    EXPECT_EQ(service.meta.uuid[14], '4');
    EXPECT_NE(std::string("89ab").find(service.meta.uuid[19]), std::string::npos);
    EXPECT_TRUE(service.items.empty());

    auto refused = service_repo::insert_service(conn, {" ", std::nullopt, std::nullopt, std::nullopt});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "El servicio necesita un nombre");
    EXPECT_EQ(refused.error().kind, DbError::Kind::Invalid);  // a failed check becomes the repository's error
    // Still only the service created at the top: the refused one left no row.
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM services"), 1);
}

TEST_F(ServiceRepo, UpdateReplacesTheItemListAndLoadsItBack) {
    auto id = create();
    auto items = sample_items();
    ASSERT_TRUE(service_repo::update_service(conn, id, {"Culto", std::nullopt, " tema ", "n"}, items));
    // Positions count from 0 in list order. ref_id repeats the song or media id found in the
    // payload, so 'a1' has 5 and 'a2' has NULL. The text item has NULL although its background
    // uses media 7, because that id belongs to the overrides.
    EXPECT_EQ(rows(conn, "SELECT position, uid, kind, ref_id FROM service_items ORDER BY position"),
              (std::vector<std::string>{"0|s|song|12", "1|p|scripture|NULL", "2|i|image|3", "3|v|video|4",
                                        "4|t|text|NULL", "5|c|countdown|NULL", "6|l|logo|NULL", "7|b|blank|NULL",
                                        "8|h|header|NULL", "9|a1|announcement|5", "10|a2|announcement|NULL"}));
    EXPECT_EQ(rows(conn, "SELECT overrides FROM service_items WHERE uid IN ('s', 'l') ORDER BY position"),
              (std::vector<std::string>{R"({"operatorNotes":"lento"})", "{}"}));
    auto service = service_repo::get_service(conn, id).value();
    // Whole records are compared, so the payload and overrides of each item must survive being
    // written and parsed again.
    EXPECT_EQ(service.items, items);
    EXPECT_EQ(service.meta.default_theme, std::optional<std::string>("tema"));
    EXPECT_FALSE(service.meta.date);

    // Leaves out nine items and swaps the other two, which shows that the new list replaces the
    // old one instead of being merged into it. The empty list after it removes everything.
    std::vector<ItemRecord> reordered = {items[2], items[0]};
    ASSERT_TRUE(service_repo::update_service(conn, id, {"Culto", std::nullopt, std::nullopt, std::nullopt}, reordered));
    EXPECT_EQ(service_repo::get_service(conn, id).value().items, reordered);
    ASSERT_TRUE(service_repo::update_service(conn, id, {"Culto", std::nullopt, std::nullopt, std::nullopt}, {}));
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM service_items"), 0);
}

TEST_F(ServiceRepo, RefusedUpdatesChangeNothing) {
    auto id = create();
    auto other = create();
    // Gives a second service items of its own, so the comparison at the end would also notice an
    // update that touched the wrong service's rows.
    ASSERT_TRUE(service_repo::update_service(conn, other, {"Otro", std::nullopt, std::nullopt, std::nullopt}, sample_items()));
    auto before = rows(conn, "SELECT * FROM service_items ORDER BY id");

    auto missing = service_repo::update_service(conn, 999, {"X", std::nullopt, std::nullopt, std::nullopt}, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "El servicio ya no existe");

    // Both items are valid alone; only the shared uid is wrong, and the message quotes it.
    auto doubled = service_repo::update_service(conn, id, {"Nuevo", std::nullopt, std::nullopt, std::nullopt},
                                                {item("a", R"({"kind":"blank"})"), item("a", R"({"kind":"logo"})")});
    ASSERT_FALSE(doubled);
    EXPECT_EQ(doubled.error().text(), "Identificador de ítem repetido o vacío: «a»");
    EXPECT_EQ(doubled.error().kind, DbError::Kind::Invalid);
    // 5000 minutes can be parsed but exceeds the limit of 1440, which is one day.
    auto too_long = service_repo::update_service(
        conn, id, {"Nuevo", std::nullopt, std::nullopt, std::nullopt},
        {item("c", R"({"kind":"countdown","title":"C","message":"","target":{"mode":"duration","minutes":5000}})")});
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().text(), "La cuenta regresiva debe durar entre 1 y 1440 minutos");

    // Both refused updates carried the name "Nuevo", so finding "Culto" shows that the header is
    // not saved ahead of the failing items.
    EXPECT_EQ(rows(conn, "SELECT name FROM services WHERE id = " + std::to_string(id)), std::vector<std::string>{"Culto"});
    EXPECT_EQ(rows(conn, "SELECT * FROM service_items ORDER BY id"), before);
    // A nonzero result means no transaction is open. One left behind by a failed update would
    // swallow the statements that follow.
    EXPECT_TRUE(sqlite3_get_autocommit(conn.handle()));
}

TEST_F(ServiceRepo, LoadFailsOnAnyUnreadableRow) {
    auto id = create();
    ASSERT_TRUE(service_repo::update_service(conn, id, {"Culto", std::nullopt, std::nullopt, std::nullopt}, sample_items()));
    auto missing = service_repo::get_service(conn, 999);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "El servicio no existe");

    // Written with SQL to get past the repository's checks. A single bad item makes the whole load
    // fail; it is not skipped, as saving a shortened list would then delete it for good.
    exec_ok(conn, R"(UPDATE service_items SET payload = '{"kind":"sermon"}' WHERE uid = 'h')");
    auto unreadable = service_repo::get_service(conn, id);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().kind, DbError::Kind::Json);
    EXPECT_TRUE(unreadable.error().text().starts_with("datos de servicio ilegibles: unknown variant `sermon`"));

    // A valid object followed by other text must count as unreadable too.
    exec_ok(conn, R"(UPDATE service_items SET payload = '{"kind":"blank"} x' WHERE uid = 'h')");
    EXPECT_EQ(service_repo::get_service(conn, id).error().kind, DbError::Kind::Json);

    // Makes the payload readable again, so that the next failure can come only from the uuid. The
    // column accepts NULL, but loading requires a value.
    exec_ok(conn, R"(UPDATE service_items SET payload = '{"kind":"blank"}' WHERE uid = 'h')");
    exec_ok(conn, "UPDATE services SET uuid = NULL");
    auto no_uuid = service_repo::get_service(conn, id);
    ASSERT_FALSE(no_uuid);
    EXPECT_EQ(no_uuid.error().kind, DbError::Kind::Sqlite);
    // Only the column's name is looked for, not the full wording of the message.
    EXPECT_NE(no_uuid.error().text().find("uuid"), std::string::npos);
}

TEST_F(ServiceRepo, ListAndLatest) {
    EXPECT_TRUE(service_repo::list_services(conn).value().empty());
    // An empty table is a success holding no id, not an error.
    EXPECT_FALSE(service_repo::latest_service_id(conn).value());
    auto first = create();
    auto second = create();
    ASSERT_TRUE(service_repo::update_service(conn, first, {"Culto", std::nullopt, std::nullopt, std::nullopt}, sample_items()));
    // Puts both services on the same second, because the real timestamps depend on how fast the
    // test runs.
    exec_ok(conn, "UPDATE services SET updated_at = 100");
    auto list = service_repo::list_services(conn).value();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].meta.id, second);  // same second: larger id first
    // A service without items must still be listed, with a count of zero.
    EXPECT_EQ(list[0].item_count, 0);
    EXPECT_EQ(list[1].item_count, 11);
    EXPECT_EQ(service_repo::latest_service_id(conn).value(), second);
    // Now the time decides: the smaller id wins because its service was updated later.
    exec_ok(conn, "UPDATE services SET updated_at = 200 WHERE id = " + std::to_string(first));
    EXPECT_EQ(service_repo::latest_service_id(conn).value(), first);
}

TEST_F(ServiceRepo, DuplicateCommitsHeaderAndItemsTogether) {
    auto source = create({"Culto", "2024-05-05", "tema", "notas"});
    ASSERT_TRUE(service_repo::update_service(conn, source, {"Culto", "2024-05-05", "tema", "notas"}, sample_items()));

    // A failure while writing the copy's items leaves no copy at all.
    exec_ok(conn, "CREATE TEMP TRIGGER fail_items BEFORE INSERT ON service_items BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The trigger aborts any insert into service_items, and the source has items to copy, so the
    // copy fails partway. The header must be undone with it, which is why one service remains.
    auto failed = service_repo::duplicate_service(conn, source, {"Copia", std::nullopt, std::nullopt, std::nullopt});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "error de base de datos: disk full");
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM services"), 1);
    EXPECT_TRUE(sqlite3_get_autocommit(conn.handle()));
    // Must go before the next copies, which write items again.
    exec_ok(conn, "DROP TRIGGER fail_items");

    // A theme or note that is missing or blank is taken over from the source. The date is not: the
    // source has 2024-05-05, but a copy made without a date has none.
    auto copy = service_repo::duplicate_service(conn, source, {"Copia", std::nullopt, " ", std::nullopt}).value();
    auto loaded = service_repo::get_service(conn, copy).value();
    EXPECT_EQ(loaded.meta.name, "Copia");
    EXPECT_FALSE(loaded.meta.date);
    EXPECT_EQ(loaded.meta.default_theme, std::optional<std::string>("tema"));
    EXPECT_EQ(loaded.meta.notes, std::optional<std::string>("notas"));
    EXPECT_EQ(loaded.items, sample_items());
    // Values given by the caller win over the source's and are trimmed like those of any other
    // service.
    auto own = service_repo::duplicate_service(conn, source, {"Copia", "2025-01-01", " otro ", " mías "}).value();
    auto own_meta = service_repo::get_service(conn, own).value().meta;
    EXPECT_EQ(own_meta.default_theme, std::optional<std::string>("otro"));
    EXPECT_EQ(own_meta.notes, std::optional<std::string>("mías"));
    EXPECT_EQ(own_meta.date, std::optional<std::string>("2025-01-01"));

    // A source whose stored items fail the checks gives no copy.
    exec_ok(conn, R"(UPDATE service_items SET payload = '{"kind":"scripture","translation":"R","book":0,"segments":[],"mode":{"kind":"verses","count":1}}' WHERE uid = 'p' AND service_id = )" +
                      std::to_string(source));
    // Counted after the earlier copies, so the check is that the number stays the same. The stored
    // scripture item now has book 0, which is readable JSON but fails the check on items; the
    // change is limited to the source because its copies also hold an item 'p'.
    auto count = scalar(conn, "SELECT count(*) FROM services");
    auto invalid = service_repo::duplicate_service(conn, source, {"Copia", std::nullopt, std::nullopt, std::nullopt});
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().text(), "Libro bíblico no válido");
    EXPECT_EQ(scalar(conn, "SELECT count(*) FROM services"), count);
}

}  // namespace
}  // namespace orlenta::db
