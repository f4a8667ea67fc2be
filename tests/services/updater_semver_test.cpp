/*
 * Pins the order that parse_semver and compare give to version texts, and the texts that
 * parse_semver refuses. Build metadata takes part in the order here, although SemVer itself
 * ignores it for precedence: 1.0.0 ranks below 1.0.0+build.1. It counts last, so
 * 1.0.0-rc.1+build.9 still ranks below 1.0.0.
 */
#include <gtest/gtest.h>

#include "services/updater/semver.hpp"

namespace orlenta::updater {
namespace {

TEST(UpdaterSemver, OrdersVersions) {
    // Each pair: the first ranks strictly below the second.
    const std::pair<const char*, const char*> ascending[] = {
        {"1.0.0", "1.0.1"},
        {"1.9.0", "1.10.0"},
        {"1.0.0", "2.0.0"},
        {"1.0.0-alpha", "1.0.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        {"1.0.0-beta.2", "1.0.0-beta.11"},
        {"1.0.0-rc.1", "1.0.0"},
        {"1.0.0-rc.1+build.9", "1.0.0"},
        {"1.0.0", "1.0.0+build.1"},
        {"1.0.0+build.1", "1.0.0+build.2"},
        {"1.0.0+2", "1.0.0+10"},
        {"1.0.0+9", "1.0.0+a"},
        {"1.0.0+a", "1.0.0+a.b"},
        {"1.0.0-1", "1.0.0-a"},
    };
    for (auto [low, high] : ascending) {
        auto a = parse_semver(low), b = parse_semver(high);
        ASSERT_TRUE(a && b) << low << " / " << high;
        EXPECT_EQ(compare(*a, *b), std::strong_ordering::less) << low << " < " << high;
        EXPECT_EQ(compare(*b, *a), std::strong_ordering::greater) << high << " > " << low;
    }
    auto same = parse_semver("1.2.3-rc.1+b.7");
    ASSERT_TRUE(same);
    EXPECT_EQ(compare(*same, *same), std::strong_ordering::equal);
}

TEST(UpdaterSemver, RefusesMalformedVersions) {
    for (const char* text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01",
                             "1.2.3-a..b", "1.2.3+", "1.2.3+a_b", " 1.2.3", "1.2.x", "-1.2.3"})
        EXPECT_FALSE(parse_semver(text)) << '"' << text << '"';
    // Leading zeros are refused in the core numbers and in a numeric pre-release part such as -01,
    // but build.007 keeps them.
    auto v = parse_semver("10.20.30-rc.1+build.007");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 10u);
    EXPECT_EQ(v->pre, "rc.1");
    EXPECT_EQ(v->build, "build.007");
}

}  // namespace
}  // namespace orlenta::updater
