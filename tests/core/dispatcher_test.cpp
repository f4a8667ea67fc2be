/*
 * Tests how commands are looked up, how their arguments are decoded and how failures are answered
 * and logged. A table of small probe commands, mostly one for each kind of argument, echoes back
 * what it decoded, so a test can state input and answer as two pieces of text. Most tests send
 * their calls through the fixture's table and app; the last one goes through invoke_dispatcher
 * with real executors. Three outcomes are kept apart throughout: a refused argument, an error
 * returned by the handler, and an exception that escapes it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "base/executor.hpp"
#include "base/log.hpp"
#include "core/app_state.hpp"
#include "core/dispatcher.hpp"
#include "support/fake_app.hpp"

namespace orlenta {

struct Point {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The reader specializations stand outside the anonymous namespace because a template can only be
// specialized in a namespace that encloses it.
template <>
struct RecordReader<Point> {
    static Point read(const Json& json) {
        // Arrays and null stop here with the reader's own text. The text of a runtime_error thrown
        // by a reader becomes the reason given in the refusal.
        if (!json.is_object()) throw std::runtime_error("invalid type: expected struct Point");
        // Fields are looked for in this order, so an empty object is reported as missing x.
        // Unknown fields are ignored: an extra z still gives [1,2].
        for (auto name : {"x", "y"})
            if (!json.contains(name)) throw std::runtime_error(std::string("missing field `") + name + "`");
        // A value that is not a number, such as "1", makes the JSON library throw, which the
        // caller also sees as a refusal.
        return {json.at("x").get<std::int64_t>(), json.at("y").get<std::int64_t>()};
    }
};

// A reader that fails in every way a reader can: a JSON error, its own text, or a fault.
struct Faulty {};

template <>
struct RecordReader<Faulty> {
    // The input selects the failure. An object with x succeeds, while an empty object fails inside
    // the JSON library at the last lookup.
    static Faulty read(const Json& json) {
        // out_of_range is a logic_error, so it counts as a fault in the program and not as a bad
        // argument.
        if (json == "logic") throw std::out_of_range("slot 3 of 2");
        // system_error derives from runtime_error, so the code that turns a reader's text into a
        // refusal has to tell it apart, or an I/O fault would look like a bad argument.
        if (json == "system") throw std::system_error(std::make_error_code(std::errc::io_error), "reading");
        if (json == "text") throw std::runtime_error("unknown variant `text`");
        (void)json.at("x");
        return {};
    }
};

namespace {

Json to_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
// An empty optional answers null, so a missing key and an explicit null look the same in the
// expected text.
template <class T>
Json to_json(const std::optional<T>& v) { return v ? Json(*v) : Json(nullptr); }
// An array keeps the expected answers short: {"x":1,"y":2} comes back as [1,2].
Json to_json(const Point& p) { return Json::array({p.x, p.y}); }

// std::expected::transform, which this standard library lacks.
template <class T, class F>
auto map_ok(ArgResult<T> r, F f) -> ArgResult<decltype(f(std::move(*r)))> {
    // A refusal passes through unchanged and f is not called, so the test sees the decoder's own
    // message.
    if (!r) return std::unexpected(r.error());
    return f(std::move(*r));
}

// One command per argument kind; each answers the decoded value of its argument `v`.
CommandTable probe_table() {
    CommandTable t;
    // Registers a probe under the given name. The table is captured by reference because it is
    // only used while it is being filled; decode is copied into the handler, which outlives this
    // function.
    auto echo = [&t](std::string name, auto decode) {
        t.add(std::move(name), Runs::Main, [decode](Call& c) -> CallResult {
            auto v = decode(c);
            if (!v) return std::unexpected(CallError(v.error()));
            // Optionals and Point have a to_json overload above and take this branch; other values
            // go straight to the Json constructor.
            if constexpr (requires { to_json(*v); }) return to_json(*v);
            else return Json(*v);
        });
    };
    echo("probe_text", [](Call& c) { return c.text("v"); });
    echo("probe_opt_text", [](Call& c) { return c.opt_text("v"); });
    echo("probe_path", [](Call& c) { return map_ok(c.path("v"), [](auto p) { return p.string(); }); });
    echo("probe_id", [](Call& c) { return c.id("v"); });
    echo("probe_opt_id", [](Call& c) { return c.opt_id("v"); });
    echo("probe_index", [](Call& c) { return c.index("v"); });
    echo("probe_limit", [](Call& c) { return c.opt_limit("v"); });
    // The cast makes the answer a plain number whatever type the decoder yields.
    echo("probe_book", [](Call& c) { return map_ok(c.book("v"), [](auto b) { return int(b); }); });
    echo("probe_texts", [](Call& c) { return c.texts("v"); });
    echo("probe_ids", [](Call& c) { return c.opt_ids("v"); });
    echo("probe_record", [](Call& c) { return c.record<Point>("v"); });
    // Answers only the number of records, which is enough to show that the whole list was decoded.
    echo("probe_records", [](Call& c) {
        return map_ok(c.records<Point>("v"), [](auto v) { return v.size(); });
    });
    echo("probe_fault", [](Call& c) { return map_ok(c.record<Faulty>("v"), [](auto) { return true; }); });
    echo("probe_faults", [](Call& c) { return map_ok(c.records<Faulty>("v"), [](auto v) { return v.size(); }); });
    echo("probe_opt_fault", [](Call& c) { return map_ok(c.opt_record<Faulty>("v"), [](auto v) { return v.has_value(); }); });
    echo("probe_channel", [](Call& c) { return map_ok(c.channel("v"), [](auto) { return true; }); });
    // Decodes a before b, and ORLENTA_ARG leaves the handler at the first refusal, so that order
    // decides which error is reported.
    t.add("probe_two", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(a, c.text("a"));
        ORLENTA_ARG(b, c.id("b"));
        return Json::array({a, b});
    });
    // The body given to with_main_connection does nothing, so the answer depends only on whether
    // the lock and the connection are usable. query_db does the same for the read-only connection.
    t.add("needs_db", Runs::Main, [](Call& c) -> CallResult {
        return to_result(with_main_connection(c.state(), [](db::Connection&) -> AppResult<void> { return {}; }));
    });
    t.add("query_db", Runs::Main, [](Call& c) -> CallResult {
        return to_result(with_read_connection(c.state(), [](db::Connection&) -> AppResult<void> { return {}; }));
    });
    t.add("crash_holding_db", Runs::Main, [](Call& c) -> CallResult {
        // The guard is still held when the exception is thrown, so it is released during
        // unwinding, and that is what poisons the lock.
        auto guard = lock_state(c.state().db);
        throw std::runtime_error("boom");
    });
    // The one probe registered as Runs::Task, for the test that hands the dispatcher its
    // executors.
    t.add("late_task", Runs::Task, [](Call& c) -> CallResult {
        ORLENTA_ARG(path, c.path("path"));
        return Json(path.string());
    });
    return t;
}

struct Case {
    const char* command;
    const char* args;
    bool ok;
    const char* text;  // exact answer; nullptr: any refusal of `v` for the command
};

class DispatcherTable : public ::testing::Test {
protected:
    // Runs the cases in order and names the command and arguments in each failure, since many
    // cases share one test. A case with a null text must be a refusal of v.
    void check(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            auto out = testing::call(table, app, c.command, c.args, channel);
            EXPECT_EQ(out.ok, c.ok) << c.command << " " << c.args << " -> " << out.text;
            if (c.text) {
                EXPECT_EQ(out.text, c.text) << c.command << " " << c.args;
            } else {
                // Only the fixed start of the message is compared, so the tests do not depend on
                // how the JSON library words its errors.
                std::string prefix = std::string("invalid args `v` for command `") + c.command + "`: ";
                EXPECT_TRUE(out.text.starts_with(prefix)) << c.command << " " << c.args << " -> " << out.text;
                // A reason must follow the prefix; the prefix alone is not enough.
                EXPECT_GT(out.text.size(), prefix.size());
            }
        }
    }
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = probe_table();
    std::shared_ptr<testing::RecordingChannel> channel = std::make_shared<testing::RecordingChannel>();
};

// Keys are matched with their case, and an array as the whole payload counts as having no keys.
// Arguments the command does not read are ignored, even when they contain duplicate keys, but a
// duplicate of v itself is refused.
TEST_F(DispatcherTable, TextPathAndOptionalText) {
    check({
        {"probe_text", R"({"v":"hola"})", true, R"("hola")"},
        {"probe_text", R"({"v":""})", true, R"("")"},
        {"probe_text", R"({"v":5})", false, nullptr},
        {"probe_text", R"({"v":null})", false, nullptr},
        {"probe_text", R"({"v":["a"]})", false, nullptr},
        {"probe_text", R"({})", false, "invalid args `v` for command `probe_text`: command probe_text missing required key v"},
        {"probe_text", R"([])", false, "invalid args `v` for command `probe_text`: command probe_text missing required key v"},
        {"probe_text", R"({"V":"a"})", false, "invalid args `v` for command `probe_text`: command probe_text missing required key v"},
        {"probe_text", R"({"v":"a","other":1,"more":{"x":1,"x":2}})", true, R"("a")"},
        {"probe_text", R"({"v":"a","v":"b"})", false, nullptr},
        {"probe_opt_text", R"({})", true, "null"},
        {"probe_opt_text", R"({"v":null})", true, "null"},
        {"probe_opt_text", R"({"v":"x"})", true, R"("x")"},
        {"probe_opt_text", R"({"v":1})", false, nullptr},
        {"probe_path", R"({"v":"/tmp/a b"})", true, R"("/tmp/a b")"},
        {"probe_path", R"({"v":null})", false, nullptr},
        {"probe_path", R"({})", false, "invalid args `v` for command `probe_path`: command probe_path missing required key v"},
    });
}

// Each kind is tried at its limits and one step beyond: signed 64 bits for ids, unsigned 64 for an
// index, unsigned 32 for a limit and 0 to 255 for a book. For example, 4294967295 passes as a
// limit and 4294967296 does not. The spelling matters as well: 5.0 and 5e0 are whole numbers but
// written as floating point, so they are refused.
TEST_F(DispatcherTable, IntegerKindsAndTheirRanges) {
    check({
        {"probe_id", R"({"v":5})", true, "5"},
        {"probe_id", R"({"v":-9223372036854775808})", true, "-9223372036854775808"},
        {"probe_id", R"({"v":9223372036854775807})", true, "9223372036854775807"},
        {"probe_id", R"({"v":9223372036854775808})", false, nullptr},
        {"probe_id", R"({"v":-9223372036854775809})", false, nullptr},
        {"probe_id", R"({"v":"5"})", false, nullptr},
        {"probe_id", R"({"v":5.5})", false, nullptr},
        {"probe_id", R"({"v":5.0})", false, nullptr},
        {"probe_id", R"({"v":5e0})", false, nullptr},
        {"probe_id", R"({"v":true})", false, nullptr},
        {"probe_id", R"({"v":null})", false, nullptr},
        {"probe_id", R"({})", false, "invalid args `v` for command `probe_id`: command probe_id missing required key v"},
        {"probe_opt_id", R"({})", true, "null"},
        {"probe_opt_id", R"({"v":null})", true, "null"},
        {"probe_opt_id", R"({"v":-3})", true, "-3"},
        {"probe_opt_id", R"({"v":"3"})", false, nullptr},
        {"probe_index", R"({"v":0})", true, "0"},
        {"probe_index", R"({"v":18446744073709551615})", true, "18446744073709551615"},
        {"probe_index", R"({"v":18446744073709551616})", false, nullptr},
        {"probe_index", R"({"v":-1})", false, nullptr},
        {"probe_index", R"({"v":1.0})", false, nullptr},
        {"probe_limit", R"({})", true, "null"},
        {"probe_limit", R"({"v":null})", true, "null"},
        {"probe_limit", R"({"v":0})", true, "0"},
        {"probe_limit", R"({"v":4294967295})", true, "4294967295"},
        {"probe_limit", R"({"v":4294967296})", false, nullptr},
        {"probe_limit", R"({"v":-1})", false, nullptr},
        {"probe_book", R"({"v":0})", true, "0"},
        {"probe_book", R"({"v":255})", true, "255"},
        {"probe_book", R"({"v":256})", false, nullptr},
        {"probe_book", R"({"v":-1})", false, nullptr},
        {"probe_book", R"({})", false, "invalid args `v` for command `probe_book`: command probe_book missing required key v"},
    });
}

// One bad element refuses the whole list instead of being skipped. Duplicate keys are refused
// inside a record that is decoded, at any position in a list, even if both values are equal;
// unknown keys such as z are allowed.
TEST_F(DispatcherTable, ListsRecordsAndChannels) {
    check({
        {"probe_texts", R"({"v":["a","b"]})", true, R"(["a","b"])"},
        {"probe_texts", R"({"v":[]})", true, "[]"},
        {"probe_texts", R"({"v":["a",1]})", false, nullptr},
        {"probe_texts", R"({"v":"a"})", false, nullptr},
        {"probe_texts", R"({"v":null})", false, nullptr},
        {"probe_ids", R"({})", true, "null"},
        {"probe_ids", R"({"v":null})", true, "null"},
        {"probe_ids", R"({"v":[1,-2]})", true, "[1,-2]"},
        {"probe_ids", R"({"v":[1.5]})", false, nullptr},
        {"probe_ids", R"({"v":[1,"2"]})", false, nullptr},
        {"probe_ids", R"({"v":[9223372036854775808]})", false, nullptr},
        {"probe_record", R"({"v":{"x":1,"y":2}})", true, "[1,2]"},
        {"probe_record", R"({"v":{"x":1,"y":2,"z":3}})", true, "[1,2]"},
        {"probe_record", R"({"v":{"x":1}})", false, nullptr},
        {"probe_record", R"({"v":{"x":1,"x":2,"y":3}})", false, nullptr},
        {"probe_record", R"({"v":{"x":"1","y":2}})", false, nullptr},
        {"probe_record", R"({"v":[]})", false, nullptr},
        {"probe_record", R"({"v":null})", false, nullptr},
        {"probe_records", R"({"v":[{"x":1,"y":2},{"x":3,"y":4}]})", true, "2"},
        {"probe_records", R"({"v":[{"x":1,"y":2},{"x":3}]})", false, nullptr},
        {"probe_records", R"({"v":[{"x":1,"y":2,"y":2}]})", false, nullptr},
        {"probe_records", R"({"v":{}})", false, nullptr},
        {"probe_channel", R"({"v":{"__channel":7}})", true, "true"},
        {"probe_channel", R"({"v":"canal"})", false, "invalid args `v` for command `probe_channel`: invalid channel reference: \"canal\""},
        {"probe_channel", R"({"v":{"__channel":"7"}})", false, nullptr},
        {"probe_channel", R"({})", false, "invalid args `v` for command `probe_channel`: command probe_channel missing required key v"},
    });
}

TEST_F(DispatcherTable, NamesMatchExactly) {
    // Neither case, a trailing space nor a missing underscore is forgiven. The empty name is
    // looked up like any other and gives a message with two spaces in a row.
    for (const char* name : {"Probe_text", "probe_tex", "probe_text ", "probetext", ""}) {
        auto out = testing::call(table, app, name, "{}");
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.text, std::string("Command ") + name + " not found");
    }
}

TEST_F(DispatcherTable, DecodesInOrderAndStopsAtTheFirstRefusal) {
    // Here a is missing and b has the wrong type; only a is reported.
    auto out = testing::call(table, app, "probe_two", R"({"b":"x"})");
    EXPECT_EQ(out.text, "invalid args `a` for command `probe_two`: command probe_two missing required key a");
    out = testing::call(table, app, "probe_two", R"({"a":"x","b":"x"})");
    EXPECT_TRUE(out.text.starts_with("invalid args `b` for command `probe_two`: ")) << out.text;
    out = testing::call(table, app, "probe_two", R"({"a":"x","b":2,"c":3})");
    EXPECT_EQ(out.text, R"(["x",2])");
}

TEST_F(DispatcherTable, BytesPayloadIsRefusedForEveryArgument) {
    auto reply = std::make_shared<testing::RecordingReply>();
    Request request;
    request.command = "probe_id";
    // An absent payload stands for a call that sent raw bytes, which has its own message, distinct
    // from a missing key.
    request.payload = std::nullopt;
    // The fixture owns the app, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a member object.
    request.app = std::shared_ptr<AppHandle>(&app, [](AppHandle*) {});
    request.reply = reply;
    // Calls the command directly, without going through the dispatcher, because the request is
    // built by hand.
    run_command(*table.find("probe_id"), request);
    EXPECT_EQ(reply->wait().second,
              "invalid args `v` for command `probe_id`: command probe_id expected a value for key v but the IPC call "
              "used a bytes payload");
}

TEST_F(DispatcherTable, HandlerErrorsAreLoggedAndRefusalsAreNot) {
    log::set_console(false);
    ASSERT_TRUE(log::start(dir.path() / "logs"));
    EXPECT_EQ(testing::call(table, app, "needs_db").text, "la base de datos aún no está lista");
    EXPECT_EQ(testing::call(table, app, "query_db").text, "la base de datos aún no está lista");
    testing::call(table, app, "probe_text", "{}");
    // Logging is stopped before the file is read, so that the records are complete on disk.
    log::stop();
    log::set_console(true);
    std::ifstream in(dir.path() / "logs" / "orlenta.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("invalid args"), std::string::npos);
    std::size_t count = 0;
    // The first search wants the full message, the later ones any ipc error. An additional error
    // with other wording would therefore raise the count as well.
    for (auto pos = text.find("[ipc][ERROR] la base de datos aún no está lista\n"); pos != std::string::npos;
         pos = text.find("[ipc][ERROR]", pos + 1))
        ++count;
    // One record each for needs_db and query_db; the refused probe_text call adds none.
    EXPECT_EQ(count, 2u);
}

// Bad input is answered as a refusal naming the argument, whether the reader threw its own text or
// a JSON error. Faults must instead escape to the general handler, answer as an internal error and
// leave a record in the log. Single, listed and optional records are all covered.
TEST_F(DispatcherTable, ReadersRefuseJsonErrorsAndFaultsReachTheGuardedAnswer) {
    check({
        {"probe_fault", R"({"v":{"x":1}})", true, "true"},
        {"probe_fault", R"({"v":{}})", false, nullptr},
        {"probe_fault", R"({"v":"text"})", false, "invalid args `v` for command `probe_fault`: unknown variant `text`"},
        {"probe_faults", R"({"v":[{"x":1},"text"]})", false, "invalid args `v` for command `probe_faults`: unknown variant `text`"},
        {"probe_opt_fault", R"({"v":null})", true, "false"},
        {"probe_opt_fault", R"({"v":{"x":1}})", true, "true"},
        {"probe_opt_fault", R"({"v":"text"})", false, "invalid args `v` for command `probe_opt_fault`: unknown variant `text`"},
    });
    log::set_console(false);
    ASSERT_TRUE(log::start(dir.path() / "logs"));
    // A braced list is evaluated from left to right, so faults[0] is the "logic" call that is
    // examined below.
    std::vector<testing::CallOutcome> faults{testing::call(table, app, "probe_fault", R"({"v":"logic"})"),
                                             testing::call(table, app, "probe_fault", R"({"v":"system"})"),
                                             testing::call(table, app, "probe_faults", R"({"v":[{"x":1},"logic"]})"),
                                             testing::call(table, app, "probe_opt_fault", R"({"v":"logic"})"),
                                             testing::call(table, app, "probe_opt_fault", R"({"v":"system"})")};
    log::stop();
    log::set_console(true);
    for (const auto& out : faults) {
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.text.starts_with("error interno: ")) << out.text;
    }
    EXPECT_NE(faults[0].text.find("slot 3 of 2"), std::string::npos);
    std::ifstream in(dir.path() / "logs" / "orlenta.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("slot 3 of 2"), std::string::npos) << text;
    EXPECT_NE(text.find("reading"), std::string::npos) << text;
    // Each record names the command and where it was registered, so it can be traced.
    EXPECT_NE(text.find("[panic][ERROR] panicked at tests/core/dispatcher_test.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find(" (command probe_opt_fault):\n"), std::string::npos) << text;
    // The location must be the place of registration, not the dispatcher's own source, which would
    // be the same for every command.
    EXPECT_EQ(text.find("panicked at src/core/dispatcher.cpp:\n"), std::string::npos) << text;
}

// A handler that throws while holding the main connection's lock leaves its data in doubt, so
// later commands are refused instead of using it.
TEST_F(DispatcherTable, ACrashPoisonsTheLockItHeld) {
    auto out = testing::call(table, app, "crash_holding_db");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(testing::call(table, app, "needs_db").text, "poisoned lock: another task failed inside");
    // The read-only connection's lock is its own.
    {
        // The inner block releases this guard before query_db takes the same lock. That the guard
        // is valid shows that the poisoning did not spread.
        auto guard = lock_state(app.state().read_db);
        ASSERT_TRUE(guard);
        **guard = *db::Connection::open_memory();
    }
    // A handler that succeeds without a value answers null.
    EXPECT_EQ(testing::call(table, app, "query_db").text, "null");
}

// The dispatcher's return value says whether the name was found, not whether the command
// succeeded: the first call returns true although its argument is refused.
TEST(Dispatcher, TasksAnswerLaterAndUnknownNamesAreNotAnswered) {
    testing::TempDir dir;
    auto app = std::make_shared<testing::FakeApp>(dir.path());
    auto table = probe_table();
    Executor command_thread(1), tasks(2);

    auto reply = std::make_shared<testing::RecordingReply>();
    // The payload is left at its default, which counts as having no keys; the bytes message would
    // appear if it were absent.
    Request request{.command = "late_task", .app = app, .reply = reply};
    EXPECT_TRUE(invoke_dispatcher(table, std::move(request), command_thread, tasks));
    // The task may still be running when invoke_dispatcher returns, so the test waits for the
    // reply before looking at it.
    EXPECT_EQ(reply->wait().second,
              "invalid args `path` for command `late_task`: command late_task missing required key path");
    EXPECT_EQ(reply->answers(), 1);

    auto unknown = std::make_shared<testing::RecordingReply>();
    EXPECT_FALSE(invoke_dispatcher(table, Request{.command = "Late_task", .app = app, .reply = unknown},
                                   command_thread, tasks));
    // For an unknown name the reply is left untouched and the caller has to answer, using the text
    // from command_not_found.
    EXPECT_EQ(unknown->answers(), 0);
    EXPECT_EQ(command_not_found("Late_task"), "Command Late_task not found");
}

}  // namespace
}  // namespace orlenta
