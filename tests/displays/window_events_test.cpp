/*
 * Drives handle_window_event with a fake app and checks what it leaves behind: the commands sent
 * to other windows, the exit code and the shared map of open outputs. Each test builds its own
 * temporary folder and app, so state held by the app does not pass from one test to the next. Boot
 * state and the splash hook live outside the app, so the last test resets and sets them itself
 * before it sends the event.
 */
#include <gtest/gtest.h>

#include "app/boot.hpp"
#include "displays/window_events.hpp"
#include "support/fake_app.hpp"

namespace orlenta::displays {
namespace {

TEST(WindowEvents, MainGoneClosesProjectionWindowsAndExitsZero) {
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    app.labels = {"splashscreen", "main", "output-aa", "identify-1", "about", "outputs"};
    handle_window_event(app, "main", WindowEventKind::Destroyed);
    // The label "outputs" gets no command although it begins like "output-aa", and the commands
    // come in the order of the labels.
    std::vector<std::pair<std::string, WindowCommand>> expected{{"output-aa", WindowCommand::Destroy},
                                                                 {"identify-1", WindowCommand::Destroy}};
    EXPECT_EQ(app.window_commands, expected);
    EXPECT_EQ(app.exit_code, 0);
}

TEST(WindowEvents, OutputGoneLeavesTheMapAndOthersChangeNothing) {
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    {
        // The block ends the lock before the handler runs, because the handler has to change the
        // same map.
        auto outputs = app.state().outputs.lock();
        (**outputs)["output-aa"] = OpenOutput{"A", "A"};
        (**outputs)["output-bb"] = OpenOutput{"B", "B"};
    }
    handle_window_event(app, "output-aa", WindowEventKind::Destroyed);
    handle_window_event(app, "output-zz", WindowEventKind::Destroyed);
    handle_window_event(app, "output-bb", WindowEventKind::Other);
    // "Main" shows that labels are matched with their case: a destroyed "main" would set the exit
    // code.
    for (const char* label : {"about", "identify-1", "Main"})
        handle_window_event(app, label, WindowEventKind::Destroyed);
    handle_window_event(app, "main", WindowEventKind::Other);
    {
        auto outputs = app.state().outputs.lock();
        ASSERT_TRUE(outputs);
        EXPECT_EQ((*outputs)->size(), 1u);
        EXPECT_TRUE((*outputs)->contains("output-bb"));
    }
    EXPECT_FALSE(app.exit_code.has_value());
    EXPECT_TRUE(app.window_commands.empty());

    // A poisoned map is left alone, quietly.
    app.state().outputs.poison();
    handle_window_event(app, "output-bb", WindowEventKind::Destroyed);
}

TEST(WindowEvents, SplashGoneBeforeBootEndsTheProgram) {
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    reset_boot_for_tests();
    set_splash_closed_hook(boot_splash_closed);
    handle_window_event(app, "splashscreen", WindowEventKind::Destroyed);
    EXPECT_EQ(app.exit_code, 0);
}

}  // namespace
}  // namespace orlenta::displays
