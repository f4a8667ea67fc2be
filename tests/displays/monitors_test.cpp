/*
 * Covers how the platform's monitor list becomes keys, display rows and output window labels.
 * monitor_entries turns the list into entries whose keys number repeated names, output_label
 * hashes a key into a window label, and list_displays and monitor_at work from the listing the app
 * gives at the time of the call. Keys depend on the order of the list, so a key or an index may
 * name another monitor once the list changes.
 */
#include <gtest/gtest.h>

#include "displays/monitors.hpp"
#include "support/fake_app.hpp"

namespace orlenta::displays {
namespace {

MonitorInfo monitor(std::optional<std::string> name, int x, bool primary = false, double scale = 1.0) {
    return {std::move(name), x, 0, 1920, 1080, scale, primary};
}

TEST(MonitorKeys, NamesAndKeysCountDisplayNames) {
    struct Case {
        std::vector<std::optional<std::string>> names;
        std::vector<std::string> keys;
        std::vector<std::string> display_names;
    };
    // The second monitor with a name gets #2 and the third #3: A, B, A, A gives A, B, A#2, A#3. A
    // monitor without a name is called after its place counted from 1, so the third in the list is
    // Pantalla 3 even as the first unnamed one.
    const Case cases[] = {
        {{"Proyector", "Proyector", std::nullopt}, {"Proyector", "Proyector#2", "Pantalla 3"},
         {"Proyector", "Proyector", "Pantalla 3"}},
        {{"A", "B", "A", "A"}, {"A", "B", "A#2", "A#3"}, {"A", "B", "A", "A"}},
        // A platform name that looks like a generated one shares its count.
        {{std::nullopt, "Pantalla 1"}, {"Pantalla 1", "Pantalla 1#2"}, {"Pantalla 1", "Pantalla 1"}},
        {{""}, {""}, {""}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<MonitorInfo> monitors;
        for (std::size_t i = 0; i < c.names.size(); ++i) monitors.push_back(monitor(c.names[i], 1920 * int(i)));
        auto entries = monitor_entries(monitors);
        std::vector<std::string> keys, names;
        for (const auto& e : entries) {
            keys.push_back(e.key);
            names.push_back(e.name);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(names, c.display_names);
    }
}

TEST(MonitorKeys, EntriesKeepPhysicalGeometry) {
    // A monitor left of the origin has a negative x, and the 1.25 scale is stored beside the size
    // without dividing it, so 2560 stays 2560.
    auto entries = monitor_entries({{"DELL", -1280, 200, 2560, 1440, 1.25, false}});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].x, -1280);
    EXPECT_EQ(entries[0].y, 200);
    EXPECT_EQ(entries[0].width, 2560u);
    EXPECT_EQ(entries[0].height, 1440u);
    EXPECT_EQ(entries[0].scale_factor, 1.25);
}

TEST(MonitorKeys, OutputLabelsAreFnv1aOfTheKey) {
    // With no bytes to mix in, the 64-bit hash stays at its starting value, printed as sixteen hex
    // digits.
    EXPECT_EQ(output_label(""), "output-cbf29ce484222325");
    EXPECT_EQ(output_label("Pantalla 1"), "output-6943b151e1a96671");
    EXPECT_EQ(output_label("a"), "output-af63dc4c8601ec8c");
    // Two projectors of the same name get separate windows thanks to the suffix in the key.
    EXPECT_NE(output_label("Proyector"), output_label("Proyector#2"));
}

TEST(ListDisplays, RowsWithPrimaryByNameAndOpenOutputsFromTheRegistry) {
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    // One of the two equal names is primary, and both rows come out as primary because the match
    // is by name.
    app.monitor_list = {monitor("Proyector", 0), monitor("Proyector", 1920, true, 1.5), monitor(std::nullopt, 3840)};
    app.labels = {"main", output_label("Proyector#2")};  // open without an entry in `outputs`
    auto rows = list_displays(app);
    ASSERT_TRUE(rows);
    // Compared as text, so the order of the fields counts too.
    EXPECT_EQ(rows->dump(),
              R"([{"index":0,"key":"Proyector","name":"Proyector","width":1920,"height":1080,"scaleFactor":1.0,)"
              R"("isPrimary":true,"outputOpen":false},)"
              R"({"index":1,"key":"Proyector#2","name":"Proyector","width":1920,"height":1080,"scaleFactor":1.5,)"
              R"("isPrimary":true,"outputOpen":true},)"
              R"({"index":2,"key":"Pantalla 3","name":"Pantalla 3","width":1920,"height":1080,"scaleFactor":1.0,)"
              R"("isPrimary":false,"outputOpen":false}])");
}

TEST(ListDisplays, PrimaryNeedsANamedPrimaryMonitor) {
    struct Case {
        std::vector<MonitorInfo> monitors;
        std::vector<bool> primary;
    };
    const Case cases[] = {
        {{monitor("A", 0), monitor("B", 1920)}, {false, false}},                   // no primary at all
        {{monitor(std::nullopt, 0, true), monitor("B", 1920)}, {false, false}},    // primary without a name
        {{monitor("", 0, true), monitor("B", 1920)}, {true, false}},               // an empty name is a name
        {{monitor("A", 0), monitor("B", 1920, true)}, {false, true}},
    };
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    for (const auto& c : cases) {
        app.monitor_list = c.monitors;
        auto rows = list_displays(app);
        ASSERT_TRUE(rows);
        std::vector<bool> primary;
        for (const auto& row : *rows) primary.push_back(row["isPrimary"].get<bool>());
        EXPECT_EQ(primary, c.primary);
    }
}

TEST(MonitorAt, IndexWithinTheFreshListOrNotFound) {
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    app.monitor_list = {monitor("A", 0), monitor("A", 1920)};
    auto second = monitor_at(app, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->key, "A#2");
    // Two monitors have indexes 0 and 1, so 2 is the first one out of range.
    auto beyond = monitor_at(app, 2);
    ASSERT_FALSE(beyond);
    EXPECT_EQ(display_app_error(beyond.error()), "monitor 2 no encontrado");

    app.monitor_list.clear();
    EXPECT_EQ(display_app_error(monitor_at(app, 0).error()), "monitor 0 no encontrado");
    // An empty list is a valid result for the rows, while an index into it is not found.
    auto rows = list_displays(app);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());

    app.monitors_error = AppError::framework("no display");
    // A failed listing keeps its own message and is not reported as a missing monitor.
    EXPECT_EQ(display_app_error(monitor_at(app, 0).error()), "no display");
    EXPECT_EQ(display_app_error(list_displays(app).error()), "no display");
}

TEST(MonitorKeys, LogicalPixelsDivideByTheScale) {
    // Here 2560 / 1.25 = 2048; a zero scale counts as 1, so 1920 stays 1920 below.
    EXPECT_EQ(logical_pixels(2560, 1.25), 2048);
    EXPECT_EQ(logical_pixels(3840, 2.0), 1920);
    EXPECT_EQ(logical_pixels(-1920, 1.0), -1920);
    EXPECT_EQ(logical_pixels(1920, 0.0), 1920);  // a broken scale factor never divides by zero
}

}  // namespace
}  // namespace orlenta::displays
