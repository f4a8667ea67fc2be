/*
 * Sends the display commands through the command table to a fake app with two monitors, and checks
 * that arguments are decoded and results and errors come back as text.
 */
#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "displays/monitors.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

TEST(DisplayCommands, ArgumentsAndResultsThroughTheDispatcher) {
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    app.track_windows = true;
    // The second monitor starts at x 1920, right of the first, and has index 1. Opening it must
    // leave row 0 of the list closed.
    app.monitor_list = {{"Consola", 0, 0, 1920, 1080, 1.0, true}, {"Proyector", 1920, 0, 1920, 1080, 1.0, false}};
    auto table = commands::build_command_table();

    auto opened = testing::call(table, app, "open_output", R"({"monitorIndex":1})");
    EXPECT_TRUE(opened.ok);
    // The reply is the window's label as a JSON string, quotes included; the label derives from
    // the monitor's name.
    EXPECT_EQ(opened.text, Json(displays::output_label("Proyector")).dump());
    auto listed = testing::call(table, app, "list_displays");
    ASSERT_TRUE(listed.ok);
    auto rows = Json::parse(listed.text);
    EXPECT_FALSE(rows[0]["outputOpen"].get<bool>());
    EXPECT_TRUE(rows[1]["outputOpen"].get<bool>());

    EXPECT_EQ(testing::call(table, app, "close_output", R"({"monitorIndex":1})").text, "null");
    EXPECT_EQ(testing::call(table, app, "close_output", R"({"monitorIndex":7})").text, "monitor 7 no encontrado");
    // -1 is refused while decoding, unlike 7 above, which decodes and then matches no monitor.
    for (const char* command : {"open_output", "close_output", "identify_display"}) {
        auto negative = testing::call(table, app, command, R"({"monitorIndex":-1})");
        EXPECT_FALSE(negative.ok);
        EXPECT_TRUE(negative.text.starts_with("invalid args `monitorIndex` for command `" + std::string(command) + "`"))
            << negative.text;
        EXPECT_TRUE(testing::call(table, app, command, "{}").text.ends_with(
            "command " + std::string(command) + " missing required key monitorIndex"));
    }
}

}  // namespace
}  // namespace orlenta
