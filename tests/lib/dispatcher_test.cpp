/*
 * Runs a small command table against a fake app and checks how arguments are decoded and which
 * refusal text comes back. Both handlers echo their decoded argument as JSON, so a successful
 * output shows exactly what the decoder produced.
 */
#include <gtest/gtest.h>

#include "lib/dispatcher.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

CommandTable sample_table() {
    CommandTable table;
    table.add("get_song", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(id, c.id("id"));
        return Json(id);
    });
    table.add("get_pref", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(key, c.text("key"));
        return Json(key);
    });
    return table;
}

TEST(Dispatcher, DecodesAndRefusesArguments) {
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    auto table = sample_table();
    struct Case {
        const char* command;
        const char* args;
        bool ok;
        const char* text;
    } cases[] = {
        {"get_song", R"({"id":5})", true, "5"},
        {"get_song", R"({"id":5,"other":1})", true, "5"},
        {"get_song", R"({"id":"5"})", false, nullptr},
        {"get_song", R"({"id":5.5})", false, nullptr},
        {"get_pref", "{}", false, "invalid args `key` for command `get_pref`: command get_pref missing required key key"},
        {"Get_pref", "{}", false, "Command Get_pref not found"},
    };
    for (const auto& c : cases) {
        auto out = testing::call(table, app, c.command, c.args);
        EXPECT_EQ(out.ok, c.ok) << c.command << " " << c.args;
        if (c.text) {
            EXPECT_EQ(out.text, c.text);
        }
        // A failing row with null text leaves the end of the message open. Such rows all send a
        // bad `id` to `get_song`, so the fixed prefix is enough and the decoder's own wording may
        // change freely.
        if (!c.ok && !c.text) {
            EXPECT_TRUE(out.text.starts_with("invalid args `id` for command `get_song`: ")) << out.text;
        }
    }
}

}  // namespace
}  // namespace orlenta
