/*
 * Calls open_about through the command table on a fake app that records window requests. The list
 * of labels decides the path: with no "about" label the command creates the window, otherwise it
 * shows and then focuses the existing one. The tests change that list to stand for a window that
 * is open or closed.
 */
#include <gtest/gtest.h>

#include "commands/about/open_about.hpp"
#include "commands/about/register.hpp"
#include "support/fake_app.hpp"

namespace orlenta::commands::about {
namespace {

// Keeps the configurations it was given and adds the label, so that a second call finds the window
// already open.
class WindowApp : public testing::FakeApp {
public:
    using FakeApp::FakeApp;
    std::vector<WindowConfig> created;
    AppResult<void> create_window(const WindowConfig& config) override {
        created.push_back(config);
        labels.push_back(config.label);
        return {};
    }
};

TEST(OpenAbout, CreatesOneWindowThenBringsItForward) {
    testing::TempDir dir;
    WindowApp app(dir.path());
    CommandTable table;
    register_commands(table);

    auto first = testing::call(table, app, "open_about");
    ASSERT_TRUE(first.ok) << first.text;
    // A command without a result answers with JSON null.
    EXPECT_EQ(first.text, "null");
    ASSERT_EQ(app.created.size(), 1u);
    const auto& w = app.created[0];
    EXPECT_EQ(w.label, "about");
    EXPECT_EQ(w.url, "index.html?window=about");
    EXPECT_EQ(w.title, "Acerca de Orlenta");
    EXPECT_EQ(w.width, 480);
    EXPECT_EQ(w.height, 560);
    EXPECT_FALSE(w.resizable || w.minimizable || w.maximizable || w.decorations);
    EXPECT_TRUE(w.closable && w.center && w.visible && w.focus);
    ASSERT_TRUE(w.background);
    EXPECT_EQ((std::array<int, 3>{w.background->r, w.background->g, w.background->b}), (std::array<int, 3>{11, 11, 11}));

    ASSERT_TRUE(testing::call(table, app, "open_about").ok);
    // Still one: the second call sent commands to the existing window.
    EXPECT_EQ(app.created.size(), 1u);
    using P = std::pair<std::string, WindowCommand>;
    EXPECT_EQ(app.window_commands, (std::vector<P>{{"about", WindowCommand::Show}, {"about", WindowCommand::Focus}}));

    // Closed by the user: the next call creates it again.
    std::erase(app.labels, "about");
    ASSERT_TRUE(testing::call(table, app, "open_about").ok);
    EXPECT_EQ(app.created.size(), 2u);
}

TEST(OpenAbout, StopsWhenShowingFails) {
    class FailingApp : public WindowApp {
    public:
        using WindowApp::WindowApp;
        // The base call records the command before the error is returned, so failed attempts are
        // counted too.
        AppResult<void> window_command(std::string_view label, WindowCommand command) override {
            FakeApp::window_command(label, command);
            return std::unexpected(AppError::framework("window not found"));
        }
    };
    testing::TempDir dir;
    FailingApp app(dir.path());
    // Makes the window look open, which sends the command down the show-and-focus path.
    app.labels.push_back("about");
    CommandTable table;
    register_commands(table);
    auto out = testing::call(table, app, "open_about");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "window not found");
    // Only Show was tried; its failure ends the command before Focus, and its text reaches the
    // caller unchanged.
    EXPECT_EQ(app.window_commands.size(), 1u);
}

}  // namespace
}  // namespace orlenta::commands::about
