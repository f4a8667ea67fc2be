/*
 * Checks which window may ask for which operation. default_grants supplies the table,
 * operation_allowed looks up a window label and an operation in it, and label_matches compares a
 * label with a pattern that may hold stars. For a request with arguments granted_operation comes
 * first, because it can change the operation name that has to be looked up.
 */
#include <gtest/gtest.h>

#include "core/permissions.hpp"

namespace orlenta {
namespace {

// A label must fit from its first character to its last, in the same case: output- passes with
// nothing after the hyphen, while output, mainx and Main get nothing.
TEST(Permissions, GrantsByWindowLabelAndOperation) {
    auto grants = default_grants();
    struct Case {
        const char* label;
        const char* operation;
        bool allowed;
    } cases[] = {
        {"main", "window.close", true},
        {"main", "window.start_dragging", true},
        {"main", "window.toggle_maximize", true},
        {"about", "window.close", true},
        {"output-0123456789abcdef", "event.listen", true},
        {"output-0123456789abcdef", "event.emit", true},
        {"output-", "event.emit", true},
        {"identify-2", "event.listen", true},
        {"splashscreen", "process.restart", true},
        {"splashscreen", "dialog.open", true},
        {"main", "window.available_monitors", true},
        {"main", "app.version", true},
        // Never granted: ending the program, changing a window beyond the title bar's four.
        {"splashscreen", "process.exit", false},
        {"main", "process.exit", false},
        {"main", "window.show", false},
        {"main", "window.hide", false},
        {"main", "window.set_focus", false},
        {"main", "window.maximize", false},
        {"main", "log.write", false},
        // Labels outside the patterns get nothing.
        {"stranger", "window.close", false},
        {"mainx", "window.close", false},
        {"Main", "window.close", false},
        {"xoutput-1", "event.listen", false},
        {"output", "event.listen", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(operation_allowed(grants, c.label, c.operation), c.allowed) << c.label << " " << c.operation;
}

// The JSON boolean true turns a close into window.destroy; the string "yes" does not. The renamed
// operation then needs a grant of its own, so permission for a plain close does not cover a forced
// one.
TEST(Permissions, ForcedCloseIsADestroyThatNoWindowIsGranted) {
    auto grants = default_grants();
    struct Case {
        const char* args;
        const char* operation;
    } cases[] = {
        {R"({})", "window.close"},
        {R"({"force":false})", "window.close"},
        {R"({"force":"yes"})", "window.close"},
        {R"({"force":true})", "window.destroy"},
    };
    for (const auto& c : cases) {
        auto asked = granted_operation("window.close", Json::parse(c.args));
        EXPECT_EQ(asked, c.operation) << c.args;
        // The console's close request always reaches its quit guard.
        EXPECT_EQ(operation_allowed(grants, "main", asked), asked == "window.close") << c.args;
    }
    EXPECT_EQ(granted_operation("window.minimize", Json::parse(R"({"force":true})")), "window.minimize");
    for (const char* label : {"main", "about", "splashscreen", "output-1", "identify-1"})
        EXPECT_FALSE(operation_allowed(grants, label, "window.destroy")) << label;
}

TEST(Permissions, MatchesLabelPatterns) {
    EXPECT_TRUE(label_matches("output-*", "output-"));
    EXPECT_TRUE(label_matches("output-*", "output-abc"));
    EXPECT_TRUE(label_matches("*", ""));
    // The first star takes XX and the second YY. The final c must still end the label, so aXXbYY
    // fails.
    EXPECT_TRUE(label_matches("a*b*c", "aXXbYYc"));
    EXPECT_FALSE(label_matches("a*b*c", "aXXbYY"));
    EXPECT_FALSE(label_matches("main", "main2"));
}

}  // namespace
}  // namespace orlenta
