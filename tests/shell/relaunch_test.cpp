/*
 * Checks which path relaunch_executable picks from the link target of the running executable.
 */
#include <gtest/gtest.h>

#include "shell/app.hpp"

namespace orlenta::shell {
namespace {

// Linux appends " (deleted)" to the target once the file is replaced. One suffix at the very end
// is cut, and if nothing remains, the /proc link is used.
TEST(Relaunch, StartsTheInstalledFileWhenTheRunningOneWasReplaced) {
    struct Case {
        const char* link_target;
        const char* expected;
    } cases[] = {
        {"/usr/bin/orlenta", "/proc/self/exe"},
        {"/usr/bin/orlenta (deleted)", "/usr/bin/orlenta"},
        {"/opt/my (deleted) dir/orlenta (deleted)", "/opt/my (deleted) dir/orlenta"},
        {" (deleted)", "/proc/self/exe"},
        {"", "/proc/self/exe"},
    };
    for (const auto& c : cases) EXPECT_EQ(relaunch_executable(c.link_target), c.expected) << c.link_target;
}

}  // namespace
}  // namespace orlenta::shell
