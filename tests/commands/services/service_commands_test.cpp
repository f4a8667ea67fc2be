/*
 * Runs the service commands through the command table on a database file, following a service from
 * creation through saving, loading and copying to deletion. The helpers ok and refused send JSON
 * text and return the parsed answer or the refusal message; where the order of members matters,
 * the raw answer is compared instead. Refusals are followed by a look at what is stored, to show
 * that they left nothing behind. The last test covers the choice between the main and the
 * read-only connection, which share one file.
 */
#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

using testing::call;

class ServiceCommands : public ::testing::Test {
protected:
    // A file is used, not an in-memory database, because the last test opens a second connection
    // to it.
    void SetUp() override {
        std::filesystem::create_directories(app.data_dir());
        auto conn = db::open_database(app.data_dir() / "orlenta.db");
        ASSERT_TRUE(conn) << display_app_error(conn.error());
        **app.state().db.lock() = std::move(*conn);
    }

    // On a refusal the failure is recorded and a null Json returned, so the message is not parsed
    // as JSON.
    Json ok(const std::string& command, const std::string& args) {
        auto out = call(table, app, command, args);
        EXPECT_TRUE(out.ok) << command << ": " << out.text;
        return out.ok ? Json::parse(out.text) : Json();
    }
    std::string refused(const std::string& command, const std::string& args) {
        auto out = call(table, app, command, args);
        EXPECT_FALSE(out.ok) << command << " answered " << out.text;
        return out.text;
    }

    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

// The input differs from the stored form on purpose: the header has an unknown member and no
// overrides, and the countdown's members come in another order.
constexpr const char* kItems = R"([
  {"uid":"s1","payload":{"kind":"song","songId":4},"overrides":{"operatorNotes":"nota"}},
  {"uid":"h1","payload":{"kind":"header","title":"Alabanza"},"extra":true},
  {"uid":"c1","payload":{"target":{"minutes":5,"mode":"duration"},"kind":"countdown","title":"Inicio","message":""}}
])";

TEST_F(ServiceCommands, CreateSaveLoadDuplicateDelete) {
    EXPECT_EQ(ok("list_services", "{}"), Json::array());
    EXPECT_EQ(ok("latest_service_id", "{}"), Json(nullptr));

    // The name comes back trimmed, and the notes left out of the input read as null.
    auto created = ok("create_service", R"({"input":{"name":"  Culto ","date":"2024-05-05","defaultTheme":null}})");
    EXPECT_EQ(created["items"], Json::array());
    EXPECT_EQ(created["meta"]["name"], "Culto");
    EXPECT_EQ(created["meta"]["notes"], Json(nullptr));
    EXPECT_EQ(created["meta"]["createdAt"], created["meta"]["updatedAt"]);
    auto id = created["meta"]["id"].get<std::int64_t>();
    auto sid = std::to_string(id);

    EXPECT_EQ(ok("save_service", R"({"id":)" + sid + R"(,"input":{"name":"Culto","notes":"n"},"items":)" + kItems + "}"),
              Json(nullptr));
    auto raw = call(table, app, "get_service", R"({"id":)" + sid + "}");
    ASSERT_TRUE(raw.ok);
    // Compared as text, so member order counts. The unknown member is gone, missing overrides
    // became an empty object, and the countdown has kind first and mode before minutes whatever
    // order came in.
    EXPECT_NE(raw.text.find(
                  R"("items":[{"uid":"s1","payload":{"kind":"song","songId":4},"overrides":{"operatorNotes":"nota"}},)"
                  R"({"uid":"h1","payload":{"kind":"header","title":"Alabanza"},"overrides":{}},)"
                  R"({"uid":"c1","payload":{"kind":"countdown","title":"Inicio","message":"","target":{"mode":"duration","minutes":5}},"overrides":{}}]})"),
              std::string::npos)
        << raw.text;
    EXPECT_TRUE(raw.text.starts_with(R"({"meta":{"id":)" + sid + R"(,"uuid":")")) << raw.text;

    auto list = ok("list_services", "{}");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["itemCount"], 3);
    EXPECT_EQ(list[0]["notes"], "n");
    std::vector<std::string> keys;
    for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
    // The listing carries itemCount in place of the items themselves, after the members of the
    // service.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "uuid", "name", "date", "defaultTheme", "notes", "createdAt",
                                              "updatedAt", "itemCount"}));

    // The blank notes do not clear anything: the copy takes "n" from its source. The answer is the
    // bare id of the copy, not the service as with create_service.
    auto copy = ok("duplicate_service", R"({"id":)" + sid + R"(,"input":{"name":"Copia","date":null,"notes":"  "}})");
    ASSERT_TRUE(copy.is_number_integer());
    auto copied = ok("get_service", R"({"id":)" + copy.dump() + "}");
    EXPECT_EQ(copied["meta"]["notes"], "n");
    EXPECT_EQ(copied["meta"]["date"], Json(nullptr));
    EXPECT_EQ(copied["items"], ok("get_service", R"({"id":)" + sid + "}")["items"]);
    // The copy is the newer of the two services, so it is the latest.
    EXPECT_EQ(ok("latest_service_id", "{}"), copy);

    EXPECT_EQ(ok("delete_service", R"({"id":)" + sid + "}"), Json(nullptr));
    // Deleting an unknown id is answered like any other delete, whereas reading, saving or copying
    // a deleted service is refused.
    EXPECT_EQ(ok("delete_service", R"({"id":99999})"), Json(nullptr));
    EXPECT_EQ(refused("get_service", R"({"id":)" + sid + "}"), "El servicio no existe");
    EXPECT_EQ(refused("save_service", R"({"id":)" + sid + R"(,"input":{"name":"x"},"items":[]})"), "El servicio ya no existe");
    EXPECT_EQ(refused("duplicate_service", R"({"id":)" + sid + R"(,"input":{"name":"x"}})"), "El servicio no existe");
    // Only the copy is left, untouched by the deletion of its source.
    EXPECT_EQ(ok("list_services", "{}").size(), 1u);
}

TEST_F(ServiceCommands, RefusalsNameTheirCause) {
    auto id = ok("create_service", R"({"input":{"name":"Culto"}})")["meta"]["id"].dump();
    EXPECT_EQ(refused("create_service", R"({"input":{"name":" "}})"), "El servicio necesita un nombre");
    // Month 13 has the right shape but is not a date. The count of one below shows that neither
    // refused command left a service behind.
    EXPECT_EQ(refused("duplicate_service", R"({"id":)" + id + R"(,"input":{"name":"x","date":"2024-13-01"}})"),
              "La fecha debe tener el formato AAAA-MM-DD");
    EXPECT_EQ(ok("list_services", "{}").size(), 1u);

    // A countdown the checks refuse is never stored, so the next save of a fixed list succeeds.
    EXPECT_EQ(refused("save_service", R"({"id":)" + id + R"(,"input":{"name":"x"},"items":[{"uid":"c","payload":{"kind":"countdown","title":"t","message":"","target":{"mode":"duration","minutes":0}}}]})"),
              "La cuenta regresiva debe durar entre 1 y 1440 minutos");
    // The time has the HH:MM shape, but its hour is past 23, so matching the pattern alone is not
    // enough.
    EXPECT_EQ(refused("save_service", R"({"id":)" + id + R"(,"input":{"name":"x"},"items":[{"uid":"c","payload":{"kind":"countdown","title":"t","message":"","target":{"mode":"at","time":"25:00"}}}]})"),
              "Hora de cuenta regresiva no válida: «25:00» (usa HH:MM)");
    // After both refused saves the list is still empty.
    EXPECT_EQ(ok("get_service", R"({"id":)" + id + "}")["items"], Json::array());
    EXPECT_EQ(ok("save_service", R"({"id":)" + id + R"(,"input":{"name":"x"},"items":[{"uid":"c","payload":{"kind":"countdown","title":"t","message":"","target":{"mode":"duration","minutes":10}}}]})"),
              Json(nullptr));

    // These calls fail while the arguments are read, before any rule about services applies, so
    // each text names the argument and the command. overrides may be left out, as in the first
    // test, but an explicit null is refused; variant names must match in case.
    struct Case {
        const char* command;
        std::string args;
        std::string text;
    } cases[] = {
        {"get_service", "{}", "invalid args `id` for command `get_service`: command get_service missing required key id"},
        {"create_service", R"({"input":{"date":null}})", "invalid args `input` for command `create_service`: missing field `name`"},
        {"save_service", R"({"id":)" + id + R"(,"input":{"name":"x"},"items":[{"uid":"a","payload":{"kind":"blank"},"overrides":null}]})",
         "invalid args `items` for command `save_service`: invalid type: null, expected struct ItemOverrides"},
        {"save_service", R"({"id":)" + id + R"(,"input":{"name":"x"},"items":[{"payload":{"kind":"blank"}}]})",
         "invalid args `items` for command `save_service`: missing field `uid`"},
        {"save_service", R"({"id":)" + id + R"(,"input":{"name":"x"},"items":{}})",
         "invalid args `items` for command `save_service`: invalid type: object, expected array"},
        {"save_service", R"({"id":)" + id + R"(,"input":{"name":"x"},"items":[{"uid":"a","payload":{"kind":"Song","songId":1}}]})",
         "invalid args `items` for command `save_service`: unknown variant `Song`, expected one of `song`, `scripture`, `image`, "
         "`video`, `text`, `countdown`, `logo`, `blank`, `header`, `announcement`"},
    };
    for (const auto& c : cases) EXPECT_EQ(refused(c.command, c.args), c.text) << c.args;
}

TEST_F(ServiceCommands, NeedAnOpenDatabase) {
    // This app never gets a connection, and its separate directory keeps it apart from the
    // fixture's database.
    testing::FakeApp closed{dir.path() / "other"};
    // One argument object serves all four commands: the members a command does not use are
    // ignored.
    for (const char* command : {"list_services", "latest_service_id", "create_service", "delete_service"}) {
        auto out = call(table, closed, command, R"({"id":1,"input":{"name":"x"}})");
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.text, "la base de datos aún no está lista") << command;
    }
    // The queries fall back to the main connection while the read-only one is closed, and use it once open.
    auto read = db::open_read_connection(app.data_dir() / "orlenta.db");
    ASSERT_TRUE(read);
    // Written through the main connection after the read-only one was opened, so the listing below
    // also shows that the second connection sees later commits.
    ok("create_service", R"({"input":{"name":"Culto"}})");
    **app.state().read_db.lock() = std::move(*read);
    EXPECT_EQ(ok("list_services", "{}").size(), 1u);
    // Only the lock of the read-only connection is poisoned. That the listing now fails proves it
    // was using that connection, and that it does not fall back to the main one, which is still
    // usable.
    app.state().read_db.poison();
    EXPECT_EQ(refused("list_services", "{}"), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace orlenta
