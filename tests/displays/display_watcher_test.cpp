/*
 * Covers how a change in the connected monitors reaches the open output windows. plan_poll
 * compares a listing with the previous one and returns the moves and losses, and the first tests
 * call it directly. The Watcher tests run poll_displays, which keeps the previous listing in the
 * caller's variable, and watch_displays, which repeats the poll on a two-second clock. They then
 * check the window requests, the events and the shared outputs map of the fake app.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "displays/display_watcher.hpp"
#include "displays/fake_clock.hpp"
#include "displays/monitors.hpp"
#include "support/fake_app.hpp"

namespace orlenta::displays {
namespace {

using Kind = OutputAction::Kind;

// The name is the key up to its # suffix, so P#2 gives P; without a # substr takes the whole key.
// It has to be read before the key is moved from.
MonitorEntry entry(std::string key, std::int32_t x, std::uint32_t width = 1920, double scale = 1.0) {
    auto name = key.substr(0, key.find('#'));
    return {std::move(key), std::move(name), scale, x, 0, width, 1080};
}

std::vector<std::pair<Kind, std::string>> summary(const WatchPlan& plan) {
    std::vector<std::pair<Kind, std::string>> out;
    for (const auto& action : plan.actions) out.emplace_back(action.kind, action.label);
    return out;
}

TEST(WatchPlan, TheFirstListingIsOnlyTheBaselineAndEqualListsDoNothing) {
    std::optional<std::vector<MonitorEntry>> last;
    std::vector<MonitorEntry> listing{entry("A", 0)};
    std::map<std::string, OpenOutput> outputs{{"output-a", entry("B", 1920)}};  // would be lost
    // An empty last means nothing to compare with: the call stores the listing and reports no
    // change, even though output-a sits on a monitor that is not listed.
    EXPECT_FALSE(plan_poll(last, listing, outputs).changed);
    ASSERT_TRUE(last);
    EXPECT_FALSE(plan_poll(last, listing, outputs).changed);
}

TEST(WatchPlan, EveryFieldAndTheOrderCount) {
    std::vector<MonitorEntry> base{entry("A", 0), entry("B", 1920)};
    // One edit per entry, each applied to a fresh copy of base, so a field left out of the
    // comparison fails under its own index.
    std::vector<std::function<void(std::vector<MonitorEntry>&)>> changes{
        [](auto& l) { l[1].x = 1921; },
        [](auto& l) { l[1].y = 1; },
        [](auto& l) { l[1].width = 1280; },
        [](auto& l) { l[1].height = 720; },
        [](auto& l) { l[1].scale_factor = 1.5; },
        [](auto& l) { l[1].scale_factor = std::nan(""); },
        [](auto& l) { l[1].name = "C"; },
        [](auto& l) { l[1].key = "B#2"; },
        [](auto& l) { std::swap(l[0], l[1]); },
        [](auto& l) { l.pop_back(); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        auto changed = base;
        changes[i](changed);
        EXPECT_FALSE(same_entries(base, changed)) << i;
        std::optional<std::vector<MonitorEntry>> last = base;
        EXPECT_TRUE(plan_poll(last, changed, {}).changed) << i;
    }
    auto nan = base;
    nan[0].scale_factor = std::nan("");
    EXPECT_FALSE(same_entries(nan, nan));  // a NaN scale never compares equal
}

TEST(WatchPlan, OutputsAreMatchedByKeyInLabelOrder) {
    std::optional<std::vector<MonitorEntry>> last = std::vector{entry("A", 0), entry("P", 1920), entry("P#2", 3840)};
    // The actions follow the map's label order, not the order of this initializer.
    std::map<std::string, OpenOutput> outputs{
        {"output-3", entry("P#2", 3840)},  // the key is gone: lost
        {"output-1", entry("P", 1920)},    // the key now names the monitor at 3840: moved
        {"output-2", entry("A", 0)},       // unchanged
        {"output-0", entry("Z", 0)},       // never there: lost
    };
    // The first of the two projectors is unplugged: the second one takes the plain key.
    std::vector<MonitorEntry> now{entry("A", 0), entry("P", 3840)};
    auto plan = plan_poll(last, now, outputs);
    ASSERT_TRUE(plan.changed);
    EXPECT_EQ(summary(plan), (std::vector<std::pair<Kind, std::string>>{
                                 {Kind::Loss, "output-0"}, {Kind::Move, "output-1"}, {Kind::Loss, "output-3"}}));
    EXPECT_EQ(plan.actions[1].monitor.x, 3840);
    EXPECT_EQ(plan.actions[2].monitor.name, "P");  // the name stored when the output opened
    EXPECT_EQ(plan.log_line, "cambio de pantallas: A 1920x1080, P 1920x1080");
    EXPECT_TRUE(same_entries(*last, now));
}

// Fixture with a console at x 0 and a projector to its right at 1920, plus the main window's
// label. Tests edit app.monitor_list to plug, unplug or resize a monitor between polls.
class Watcher : public ::testing::Test {
protected:
    void SetUp() override {
        app.track_windows = true;
        app.labels = {"main"};
        app.monitor_list = {{"Consola", 0, 0, 1920, 1080, 1.0, true}, {"Proyector", 1920, 0, 1920, 1080, 1.0, false}};
    }
    // Registers an output by hand in both places the code looks: the app's window labels and the
    // shared map. No window is created, so app.requests starts empty. The lock ends with the
    // function, before a poll needs it.
    void open(const std::string& key, std::int32_t x) {
        auto label = output_label(key);
        app.labels.push_back(label);
        auto outputs = app.state().outputs.lock();
        (**outputs)[label] = {key, key, 1.0, x, 0, 1920, 1080};
    }
    // Joins name and JSON payload, so an event without data reads as null and a string payload
    // keeps its quotes.
    std::vector<std::string> event_names() {
        std::vector<std::string> names;
        for (const auto& [name, payload] : app.events) names.push_back(name + " " + payload.dump());
        return names;
    }
    std::size_t outputs_size() {
        auto outputs = app.state().outputs.lock();
        return (*outputs)->size();
    }

    // dir comes first because app is built from its path and must be destroyed before it.
    orlenta::testing::TempDir dir;
    orlenta::testing::FakeApp app{dir.path()};
};

TEST_F(Watcher, UnpluggingTheProjectorClosesItsOutputThenTellsTheChange) {
    open("Proyector", 1920);
    testing::FakeClock clock;
    // Three steps give four waits: the fourth is recorded too, then returns false and ends the
    // loop.
    clock.steps = 3;
    // The step runs inside the wait, before the poll that follows it, so wake 2 changes what the
    // second poll sees.
    clock.on_wake = [&](std::size_t wake) {
        if (wake == 2) app.monitor_list.pop_back();
    };
    watch_displays(app, clock);
    // Polls at 2 s (baseline), 4 s (projector gone) and 6 s (no change).
    EXPECT_EQ(clock.waits, std::vector<std::chrono::milliseconds>(4, std::chrono::milliseconds(2000)));
    EXPECT_EQ(event_names(), (std::vector<std::string>{R"(displays://output-lost "Proyector")", "displays://changed null"}));
    EXPECT_EQ(app.requests, (std::vector<std::string>{"destroy " + output_label("Proyector")}));
    EXPECT_EQ(outputs_size(), 0u);
    EXPECT_EQ(app.labels, (std::vector<std::string>{"main"}));
}

TEST_F(Watcher, AResolutionChangeMovesTheOutputAndKeepsIt) {
    open("Proyector", 1920);
    testing::FakeClock clock;
    clock.steps = 2;
    clock.on_wake = [&](std::size_t wake) {
        if (wake == 2) app.monitor_list[1] = {"Proyector", 1920, 0, 2560, 1440, 2.0, false};
    };
    watch_displays(app, clock);
    auto label = output_label("Proyector");
    // Positions and sizes are sent in logical pixels: 1920 / 2.0 = 960, 2560 / 2.0 = 1280 and 1440
    // / 2.0 = 720. Full screen is left before the move and entered again after the resize.
    EXPECT_EQ(app.requests, (std::vector<std::string>{"fullscreen-off " + label, "move " + label + " 960,0",
                                                      "size " + label + " 1280x720", "fullscreen-on " + label}));
    EXPECT_EQ(event_names(), (std::vector<std::string>{"displays://changed null"}));
    auto outputs = app.state().outputs.lock();
    const auto& output = (*outputs)->at(label);
    EXPECT_EQ(output.width, 2560u);
    EXPECT_EQ(output.scale_factor, 2.0);
    EXPECT_EQ(output.key, "Proyector");
}

TEST_F(Watcher, AMoveWhoseWindowIsGoneStillUpdatesTheEntry) {
    open("Proyector", 1920);
    // The window's label goes but the map entry stays, so the poll finds a move with no window to
    // send it to.
    std::erase(app.labels, output_label("Proyector"));
    std::optional<std::vector<MonitorEntry>> last;
    poll_displays(app, last);
    app.monitor_list[1].x = 2000;
    poll_displays(app, last);
    EXPECT_TRUE(app.requests.empty());
    auto outputs = app.state().outputs.lock();
    EXPECT_EQ((*outputs)->at(output_label("Proyector")).x, 2000);
}

TEST_F(Watcher, ChangesAwayFromOutputsAndFailedListingsOnlyTellWhatChanged) {
    open("Consola", 0);
    std::optional<std::vector<MonitorEntry>> last;
    poll_displays(app, last);
    // Treating the error as an empty listing would report the console's output as lost; instead
    // last is kept, and the next good listing equals it.
    app.monitors_error = AppError::framework("gone");
    poll_displays(app, last);  // a failed listing changes nothing
    app.monitors_error.reset();
    poll_displays(app, last);
    EXPECT_TRUE(app.events.empty());
    app.monitor_list.push_back({std::nullopt, 3840, 0, 1280, 720, 1.0, false});
    poll_displays(app, last);
    EXPECT_EQ(event_names(), (std::vector<std::string>{"displays://changed null"}));
    EXPECT_TRUE(app.requests.empty());
    EXPECT_EQ(outputs_size(), 1u);
}

TEST_F(Watcher, TwoLossesInOnePollComeInLabelOrderBeforeOneChange) {
    app.monitor_list.push_back({"Lateral", 3840, 0, 1920, 1080, 1.0, false});
    open("Proyector", 1920);
    open("Lateral", 3840);
    std::optional<std::vector<MonitorEntry>> last;
    poll_displays(app, last);
    app.monitor_list.resize(1);
    poll_displays(app, last);
    // Labels are hashes of the keys, so their order cannot be read from the names and is worked
    // out here.
    auto first = std::min(output_label("Proyector"), output_label("Lateral"));
    auto first_name = first == output_label("Proyector") ? "Proyector" : "Lateral";
    auto second_name = first == output_label("Proyector") ? "Lateral" : "Proyector";
    EXPECT_EQ(event_names(), (std::vector<std::string>{std::string("displays://output-lost \"") + first_name + "\"",
                                                       std::string("displays://output-lost \"") + second_name + "\"",
                                                       "displays://changed null"}));
}

TEST_F(Watcher, APoisonedMapIsTreatedAsEmpty) {
    open("Proyector", 1920);
    // With the map out of reach the projector's output cannot be matched, so the poll tells the
    // change but no loss.
    app.state().outputs.poison();
    std::optional<std::vector<MonitorEntry>> last;
    poll_displays(app, last);
    app.monitor_list.pop_back();
    poll_displays(app, last);
    EXPECT_EQ(event_names(), (std::vector<std::string>{"displays://changed null"}));
    EXPECT_TRUE(app.requests.empty());
}

TEST_F(Watcher, AMonitorBackWithinOnePeriodGoesUnnoticed) {
    open("Proyector", 1920);
    testing::FakeClock clock;
    clock.steps = 3;
    auto projector = app.monitor_list[1];
    clock.on_wake = [&](std::size_t wake) {
        // Gone and back between two polls: both listings look the same.
        if (wake == 2) {
            app.monitor_list.pop_back();
            app.monitor_list.push_back(projector);
        }
    };
    watch_displays(app, clock);
    EXPECT_TRUE(app.events.empty());
    EXPECT_EQ(outputs_size(), 1u);
}

}  // namespace
}  // namespace orlenta::displays
