/*
 * Covers opening, closing and identifying monitors through windows of the fake app. open_output
 * makes one full-screen window per monitor and records the monitor in the shared outputs map,
 * close_output asks that window to close, and identify_display shows a short-lived numbered
 * window. The closing wait of an identify window is handed to a spawn function, which lets the
 * tests hold it back and run it later on a fake clock.
 */
#include <gtest/gtest.h>

#include <thread>

#include "displays/monitors.hpp"
#include "displays/output_windows.hpp"
#include "displays/fake_clock.hpp"
#include "support/fake_app.hpp"

namespace orlenta::displays {
namespace {

class OutputWindows : public ::testing::Test {
protected:
    void SetUp() override {
        app->track_windows = true;
        app->monitor_list = {{"Consola", 0, 0, 1920, 1080, 1.0, true}, {"Proyector", 1920, 0, 2560, 1440, 1.25, false},
                             {std::nullopt, 4480, 0, 1280, 720, 1.0, false}};
    }
    // Counts zero when the lock gives no map, instead of dereferencing it.
    std::size_t outputs_size() {
        auto outputs = app->state().outputs.lock();
        return outputs ? (*outputs)->size() : 0;
    }

    orlenta::testing::TempDir dir;
    // identify_display takes the shared pointer, as its wait runs after the command has returned;
    // the other commands take a plain reference.
    std::shared_ptr<orlenta::testing::FakeApp> app = std::make_shared<orlenta::testing::FakeApp>(dir.path());
    std::vector<std::function<void()>> pending;  // identify closing waits, run by the test
    Spawn keep = [this](std::function<void()> work) { pending.push_back(std::move(work)); };
};

TEST_F(OutputWindows, OpenOutputCreatesAFullScreenBlackWindowOnTheMonitor) {
    auto label = open_output(*app, 1);
    ASSERT_TRUE(label);
    EXPECT_EQ(*label, output_label("Proyector"));
    ASSERT_EQ(app->created.size(), 1u);
    const auto& config = app->created[0];
    EXPECT_EQ(config.label, *label);
    EXPECT_EQ(config.url, "index.html?window=output");
    EXPECT_EQ(config.title, "Orlenta — Salida");
    EXPECT_EQ(config.x, 1536);  // 1920 / 1.25
    EXPECT_EQ(config.y, 0);
    // Sizes are logical as well: 2560 / 1.25 = 2048 and 1440 / 1.25 = 1152.
    EXPECT_EQ(config.width, 2048);
    EXPECT_EQ(config.height, 1152);
    EXPECT_TRUE(config.fullscreen);
    EXPECT_TRUE(config.always_on_top);
    EXPECT_TRUE(config.skip_taskbar);
    EXPECT_TRUE(config.hide_cursor);
    EXPECT_TRUE(config.visible);
    // The keyboard stays with the console, whose shortcuts drive the output.
    EXPECT_FALSE(config.focus || config.accept_focus);
    EXPECT_FALSE(config.resizable || config.decorations || config.transparent);
    // Composited on a GPU only: a video composited by software GL costs several cores.
    EXPECT_EQ(config.compositing, Compositing::Automatic);
    ASSERT_TRUE(config.background);
    EXPECT_EQ(config.background->r + config.background->g + config.background->b, 0);

    auto outputs = app->state().outputs.lock();
    ASSERT_TRUE(outputs);
    const auto& entry = (*outputs)->at(*label);
    EXPECT_EQ(entry.key, "Proyector");
    // Unlike the window's x of 1536, the map holds the monitor's physical 1920.
    EXPECT_EQ(entry.x, 1920);
    EXPECT_EQ(entry.width, 2560u);
    EXPECT_EQ(entry.scale_factor, 1.25);
}

TEST_F(OutputWindows, OpeningAnOpenOutputOnlyRaisesItWithoutTakingTheKeyboard) {
    auto first = open_output(*app, 0);
    app->monitor_list[0].width = 1280;  // the entry is not recorded again
    auto second = open_output(*app, 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(app->created.size(), 1u);
    EXPECT_EQ(app->requests, (std::vector<std::string>{"raise " + *first}));
    auto outputs = app->state().outputs.lock();
    // Still the width from the first opening, not the 1280 listed since.
    EXPECT_EQ((*outputs)->at(*first).width, 1920u);
}

TEST_F(OutputWindows, TwoOpeningsAtOnceGiveOneWindowAndNeverFail) {
    // Each thread writes to its own element of a vector that is not resized meanwhile, so results
    // needs no lock.
    std::vector<AppResult<std::string>> results(8, std::string());
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&] { result = open_output(*app, 2); });
    for (auto& thread : threads) thread.join();
    // One thread creates the window; the other seven must find it rather than fail on a label in
    // use.
    for (const auto& result : results) ASSERT_TRUE(result) << result.error().detail;
    EXPECT_EQ(app->created.size(), 1u);
    EXPECT_EQ(outputs_size(), 1u);
}

TEST_F(OutputWindows, FailuresOfTheMonitorListAndTheShell) {
    // Three monitors have indexes 0 to 2, so 3 is the first out of range, and the commands word
    // the error alike.
    EXPECT_EQ(display_app_error(open_output(*app, 3).error()), "monitor 3 no encontrado");
    EXPECT_EQ(display_app_error(close_output(*app, 5).error()), "monitor 5 no encontrado");
    EXPECT_EQ(display_app_error(identify_display(app, 3, keep).error()), "monitor 3 no encontrado");

    // A window that could not be created must leave nothing behind: no entry in the map and no
    // closing wait.
    app->create_error = AppError::framework("no se pudo crear");
    EXPECT_EQ(display_app_error(open_output(*app, 0).error()), "no se pudo crear");
    EXPECT_EQ(display_app_error(identify_display(app, 0, keep).error()), "no se pudo crear");
    EXPECT_EQ(outputs_size(), 0u);
    EXPECT_TRUE(pending.empty());

    // A poisoned map: the window opens all the same, unrecorded.
    app->create_error.reset();
    app->state().outputs.poison();
    EXPECT_TRUE(open_output(*app, 0));
    EXPECT_EQ(app->created.size(), 1u);
}

TEST_F(OutputWindows, CloseOutputAsksTheMonitorsWindowToClose) {
    EXPECT_TRUE(close_output(*app, 1));  // no window: nothing to do
    EXPECT_TRUE(app->requests.empty());
    auto label = open_output(*app, 1);
    ASSERT_TRUE(label);
    // The index is turned into a label again, so the command finds the window without the label
    // that open_output returned.
    EXPECT_TRUE(close_output(*app, 1));
    EXPECT_EQ(app->requests, (std::vector<std::string>{"close " + *label}));
}

TEST_F(OutputWindows, IdentifyCoversTheMonitorWithoutFocusAndClosesAfterTwoAndAHalfSeconds) {
    ASSERT_TRUE(identify_display(app, 2, keep));
    ASSERT_EQ(app->created.size(), 1u);
    const auto& config = app->created[0];
    // The label counts from 0 and the number in the URL from 1, so index 2 gives identify-2 with
    // n=3.
    EXPECT_EQ(config.label, "identify-2");
    EXPECT_EQ(config.url, "index.html?window=identify&n=3");
    EXPECT_EQ(config.title, "Orlenta — Identificar");
    EXPECT_EQ(config.x, 4480);
    EXPECT_EQ(config.width, 1280);
    EXPECT_EQ(config.height, 720);
    EXPECT_TRUE(config.transparent && config.always_on_top && config.skip_taskbar);
    EXPECT_FALSE(config.focus || config.accept_focus || config.fullscreen || config.decorations || config.resizable);

    ASSERT_EQ(pending.size(), 1u);
    testing::FakeClock clock;
    EXPECT_TRUE(app->requests.empty());
    // The wait the command started used the program's clock; run one like it on a fake one.
    pending.clear();
    // The first wait was dropped unrun, so pending[0] below belongs to this second window.
    ASSERT_TRUE(identify_display(app, 2, keep, clock));  // replaces the shown window
    pending[0]();
    EXPECT_EQ(clock.waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2500)}));
    // The destroy comes from replacing the first window, the close from the wait that ended after
    // 2500 ms.
    EXPECT_EQ(app->requests, (std::vector<std::string>{"destroy identify-2", "close identify-2"}));
}

TEST_F(OutputWindows, ASecondIdentifyReplacesTheFirstAndOnlyItsOwnWaitClosesIt) {
    testing::FakeClock clock;
    ASSERT_TRUE(identify_display(app, 0, keep, clock));
    ASSERT_TRUE(identify_display(app, 0, keep, clock));  // the label is free again at once
    EXPECT_EQ(app->created.size(), 2u);
    // Both windows carry the label identify-0, so a wait has to tell them apart by something other
    // than the label.
    ASSERT_EQ(pending.size(), 2u);
    pending[0]();  // the first window's wait: that window is gone, the new one stays
    // Still one request: the outdated wait sent no close.
    EXPECT_EQ(app->requests, (std::vector<std::string>{"destroy identify-0"}));
    pending[1]();
    EXPECT_EQ(app->requests, (std::vector<std::string>{"destroy identify-0", "close identify-0"}));
    EXPECT_TRUE(std::ranges::find(app->labels, "identify-0") == app->labels.end());
}

TEST_F(OutputWindows, ManyIdentifyClicksAtOnceNeverFail) {
    std::vector<std::thread> threads;
    // Counted from several threads, hence atomic.
    std::atomic<int> failures = 0;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // The spawn function drops its work, so no window closes by itself and the one left at
            // the end is the last replacement.
            if (!identify_display(app, 1, [](std::function<void()>) {})) ++failures;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // Eight clicks leave one window under the label, not two.
    EXPECT_EQ(std::ranges::count(app->labels, std::string("identify-1")), 1);
}

}  // namespace
}  // namespace orlenta::displays
