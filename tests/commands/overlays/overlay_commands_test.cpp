/*
 * Drives the alert and lower third commands through the command table, on an in-memory database
 * with the migrations applied. ok and refused send JSON arguments and hand back the parsed answer
 * or the refusal text, while rows and exec run SQL on the same connection, to plant rows or to see
 * what a command stored. Both ways go through the lock in the app state, which the SQL helpers
 * hold just for their own call. Expected ids and counts rest on each test starting from a freshly
 * migrated database.
 */
#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "db/migrations.hpp"
#include "db/schema_fixture.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

using testing::call;

// Counts pieces, not bytes: 300 times "ñ" is 300 characters but 600 bytes in UTF-8, which is how
// the tests tell the two kinds of limit apart.
std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

class OverlayCommands : public ::testing::Test {
protected:
    // The slot behind the lock is an optional connection. Filling it is what makes the commands
    // usable, and the last test empties it again.
    void SetUp() override {
        auto conn = db::Connection::open_memory();
        ASSERT_TRUE(conn);
        ASSERT_TRUE(db::migrate(*conn));
        **app.state().db.lock() = std::move(*conn);
    }
    // A refusal is recorded as a test failure and gives a null Json, since its text is a plain
    // message that need not parse as JSON.
    Json ok(const std::string& command, const std::string& args = "{}") {
        auto out = call(table, app, command, args);
        EXPECT_TRUE(out.ok) << command << " " << args << ": " << out.text;
        return out.ok ? Json::parse(out.text) : Json();
    }
    std::string refused(const std::string& command, const std::string& args) {
        auto out = call(table, app, command, args);
        EXPECT_FALSE(out.ok) << command << " answered " << out.text;
        return out.text;
    }
    // Two dereferences of the guard reach the optional slot and the third the connection, so this
    // needs an open database.
    std::vector<std::string> rows(const std::string& sql) {
        auto guard = app.state().db.lock();
        return db::testing::rows(***guard, sql);
    }
    void exec(const std::string& sql) {
        auto guard = app.state().db.lock();
        db::testing::exec_ok(***guard, sql);
    }
    static std::string text_arg(const std::string& text) { return Json{{"text", text}}.dump(); }
    // The message is escaped through Json, but the duration is spliced in raw, so a caller can
    // pass null, a number or a value outside the accepted range such as -1.
    static std::string alert(const std::string& message, const std::string& duration = "null") {
        return R"({"alert":{"message":)" + Json(message).dump() + R"(,"position":"top","mode":"ticker","durationSec":)" +
               duration + "}}";
    }

    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

TEST_F(OverlayCommands, TemplatesAreMatchedWithoutCaseAndTrimmed) {
    auto seeded = ok("list_alert_templates");
    ASSERT_EQ(seeded.size(), 3u);
    EXPECT_EQ(seeded[2].dump(), R"({"id":3,"text":"Faltan __ minutos para comenzar"})");
    // Case, including that of Ñ, and the outer spaces are ignored in the comparison. The answer is
    // the stored row with its own id and spelling, and the list stays at three.
    EXPECT_EQ(ok("add_alert_template", text_arg("  PADRES DEL NIÑO #__ FAVOR DE PASAR A CUNA ")), seeded[0]);
    EXPECT_EQ(ok("list_alert_templates").size(), 3u);
    auto added = ok("add_alert_template", text_arg("  Se busca al dueño  "));
    EXPECT_EQ(added.dump(), R"({"id":4,"text":"Se busca al dueño"})");
    // These 600 bytes pass, so the limit of 300 counts characters. The next line goes one
    // character over it.
    EXPECT_EQ(ok("add_alert_template", text_arg(repeat("ñ", 300)))["text"], repeat("ñ", 300));
    EXPECT_EQ(refused("add_alert_template", text_arg(repeat("字", 301))), "El mensaje admite hasta 300 caracteres");
    // U+3000 is the ideographic space: trimming covers Unicode white space, not just ASCII.
    EXPECT_EQ(refused("add_alert_template", text_arg(" \t\u3000 ")), "El mensaje no puede estar vacío");
    EXPECT_EQ(ok("delete_alert_template", R"({"id":4})"), Json(nullptr));
    EXPECT_EQ(ok("delete_alert_template", R"({"id":4000})"), Json(nullptr));
    // Three seeded rows plus two added ones, less the one deleted; deleting the unknown id changed
    // nothing.
    EXPECT_EQ(ok("list_alert_templates").size(), 4u);
}

TEST_F(OverlayCommands, AlertsAreCheckedRecordedAndListedNewestFirst) {
    // 1 and 3600 are the two ends of the accepted range, and null stands for no duration.
    for (const char* duration : {"null", "1", "3600"}) EXPECT_EQ(ok("record_alert", alert(" Hola ", duration)), Json(nullptr));
    // A missing durationSec is read as null, and the unknown member is ignored.
    EXPECT_EQ(ok("record_alert", R"({"alert":{"message":"x","position":"bottom","mode":"banner","extra":1}})"), Json(nullptr));
    // 0 and 3601 lie just outside the range. The blank message with duration 0 breaks two rules
    // and gets the message's text, which fixes the order of the checks. The wrong-case variant,
    // the missing field and -1 fail earlier, while the arguments are read into their types, so
    // those texts name the argument and the command.
    const std::pair<std::string, std::string> refusals[] = {
        {alert("x", "0"), "La duración debe estar entre 1 segundo y 1 hora"},
        {alert("x", "3601"), "La duración debe estar entre 1 segundo y 1 hora"},
        {alert("   ", "0"), "El mensaje no puede estar vacío"},
        {alert(repeat("a", 301)), "El mensaje admite hasta 300 caracteres"},
        {R"({"alert":{"message":"x","position":"Top","mode":"banner"}})",
         "invalid args `alert` for command `record_alert`: unknown variant `Top`, expected `top` or `bottom`"},
        {R"({"alert":{"message":"x","mode":"banner"}})",
         "invalid args `alert` for command `record_alert`: missing field `position`"},
        {alert("x", "-1"), "invalid args `alert` for command `record_alert`: invalid value: integer `-1`, expected u32"},
    };
    for (const auto& [args, message] : refusals) EXPECT_EQ(refused("record_alert", args), message) << args;
    auto history = ok("list_alert_history");
    // Only the four accepted alerts were stored. Index 0 is the last one recorded, index 1 the one
    // with 3600 and index 3 the first.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0]["position"], "bottom");
    EXPECT_EQ(history[0]["durationSec"], Json(nullptr));
    EXPECT_EQ(history[1]["message"], "Hola");
    EXPECT_EQ(history[1]["durationSec"], 3600);
    EXPECT_EQ(history[3]["durationSec"], Json(nullptr));
    // The keys are gathered in the order of the answer, so the order of the members is checked
    // along with their names.
    std::vector<std::string> keys;
    for (auto it = history[1].begin(); it != history[1].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "message", "position", "mode", "durationSec", "sentAt"}));
    EXPECT_EQ(ok("clear_alert_history"), Json(nullptr));
    EXPECT_EQ(ok("list_alert_history"), Json::array());
}

TEST_F(OverlayCommands, HistoryKeepsTheNewest200AndLimitsItsListing) {
    // Fills the history to exactly 200 rows that share one old timestamp, so the next recorded
    // alert must push one out.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
         "INSERT INTO alert_history (message, position, mode, sent_at) SELECT 'old ' || i, 'top', 'banner', 1000 FROM n");
    ok("record_alert", alert("nuevo"));
    EXPECT_EQ(rows("SELECT count(*) FROM alert_history"), std::vector<std::string>{"200"});
    // With equal times the id decides, so the row inserted first is the one to go.
    EXPECT_EQ(rows("SELECT count(*) FROM alert_history WHERE message = 'old 1'"), std::vector<std::string>{"0"});
    // Same second: the larger id is newer.
    EXPECT_EQ(rows("SELECT message FROM alert_history WHERE sent_at = 1000 ORDER BY id DESC LIMIT 1"),
              std::vector<std::string>{"old 200"});
    // A missing or null limit means 30, 0 gives an empty list, and 1000 returns no more than the
    // 200 rows kept.
    const std::pair<const char*, std::size_t> limits[] = {{"{}", 30}, {R"({"limit":null})", 30}, {R"({"limit":12})", 12},
                                                          {R"({"limit":0})", 0},  {R"({"limit":1000})", 200}};
    for (const auto& [args, count] : limits) EXPECT_EQ(ok("list_alert_history", args).size(), count) << args;
    EXPECT_EQ(ok("list_alert_history", R"({"limit":1})")[0]["message"], "nuevo");
    // 4294967296 is one more than a u32 can hold, and cutting it to 32 bits would give 0. It is
    // written by SQL because record_alert would refuse it; the listing then fails as a whole
    // instead of showing a wrong duration.
    exec("UPDATE alert_history SET duration_sec = 4294967296 WHERE message = 'nuevo'");
    EXPECT_TRUE(refused("list_alert_history", "{}").starts_with("Integral value out of range"));
}

TEST_F(OverlayCommands, RecordingIsOneStep) {
    // The trigger makes every delete on the table fail, and the 200 rows planted next make the new
    // alert need one. The refusal carries the trigger's text, and the new row must be absent:
    // storing and trimming succeed or fail together.
    exec("CREATE TRIGGER no_trim BEFORE DELETE ON alert_history BEGIN SELECT RAISE(ABORT, 'sin borrar'); END");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
         "INSERT INTO alert_history (message, position, mode) SELECT 'a', 'top', 'banner' FROM n");
    EXPECT_EQ(refused("record_alert", alert("nuevo")), "sin borrar");
    EXPECT_EQ(rows("SELECT count(*) FROM alert_history WHERE message = 'nuevo'"), std::vector<std::string>{"0"});
}

TEST_F(OverlayCommands, LowerThirdPresets) {
    // A null label falls back to the trimmed name, and a blank role becomes null. The query below
    // checks that the row holds the same values as the answer.
    auto first = ok("add_lower_third", R"({"input":{"label":null,"name":"  Ana Ruiz ","role":"   "}})");
    EXPECT_EQ(first.dump(), R"({"id":1,"label":"Ana Ruiz","name":"Ana Ruiz","role":null,"messageTitle":null})");
    EXPECT_EQ(rows("SELECT label, name, role, message_title FROM lower_third_presets"),
              std::vector<std::string>{"Ana Ruiz|Ana Ruiz|NULL|NULL"});
    ok("add_lower_third", R"({"input":{"label":"beta","name":"B","messageTitle":")" + repeat("t", 200) + R"("}})");
    ok("add_lower_third", R"({"input":{"label":"Beta","name":"C","role":"Pastor"}})");
    ok("add_lower_third", R"({"input":{"label":"alfa","name":"Ana Ruiz"}})");
    // Without a label this is a second preset labelled "Ana Ruiz": repeated presets are accepted.
    ok("add_lower_third", R"({"input":{"name":"Ana Ruiz","x":1}})");
    std::vector<std::string> order;
    for (const auto& p : ok("list_lower_thirds")) order.push_back(p["label"].get<std::string>() + "/" + p["name"].get<std::string>());
    // Labels sort without regard to case: "alfa" precedes "Ana Ruiz" because l comes before n,
    // where a bytewise order would put the capitals first.
    EXPECT_EQ(order, (std::vector<std::string>{"alfa/Ana Ruiz", "Ana Ruiz/Ana Ruiz", "Ana Ruiz/Ana Ruiz", "beta/B", "Beta/C"}));

    // Each long text is one character over its limit; the 201 "é" again show that characters are
    // counted.
    const std::pair<std::string, std::string> refusals[] = {
        {R"({"input":{"name":"  "}})", "Escribe el nombre de la persona"},
        {R"({"input":{"name":")" + repeat("n", 121) + R"("}})", "El nombre admite hasta 120 caracteres"},
        {R"({"input":{"name":"x","label":"","role":")" + repeat("r", 121) + R"("}})", "El cargo admite hasta 120 caracteres"},
        {R"({"input":{"name":"x","messageTitle":")" + repeat("é", 201) + R"("}})", "El título del mensaje admite hasta 200 caracteres"},
        {R"({"input":{"name":"x","label":")" + repeat("l", 121) + R"("}})", "La etiqueta admite hasta 120 caracteres"},
        {R"({"input":{"label":"x"}})", "invalid args `input` for command `add_lower_third`: missing field `name`"},
        {R"({"input":{"name":"x","role":5}})",
         "invalid args `input` for command `add_lower_third`: invalid type: integer `5`, expected a string"},
    };
    for (const auto& [args, message] : refusals) EXPECT_EQ(refused("add_lower_third", args), message) << args;
    EXPECT_EQ(ok("delete_lower_third", R"({"id":1})"), Json(nullptr));
    EXPECT_EQ(ok("delete_lower_third", R"({"id":99})"), Json(nullptr));
    EXPECT_EQ(ok("list_lower_thirds").size(), 4u);
}

TEST_F(OverlayCommands, ChecksComeAfterTheConnection) {
    **app.state().db.lock() = std::nullopt;
    // The arguments of this call and the next also break their commands' own rules, yet the
    // missing connection is what gets reported.
    EXPECT_EQ(refused("record_alert", alert("x", "0")), "la base de datos aún no está lista");
    EXPECT_EQ(refused("add_lower_third", R"({"input":{"name":" "}})"), "la base de datos aún no está lista");
    EXPECT_EQ(refused("list_lower_thirds", "{}"), "la base de datos aún no está lista");
}

}  // namespace
}  // namespace orlenta
