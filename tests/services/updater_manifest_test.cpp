/*
 * Checks how a manifest becomes an update offer for one platform, from texts in memory.
 * fill_placeholders is tested alone on address templates; read_manifest gets parsed JSON and a
 * platform whose version is 1.0.0. Its result has two layers: the outer one is false when the
 * manifest is invalid, the inner one is empty when the manifest is valid but has nothing newer.
 * The tests look at the outer layer before they read the inner one.
 */
#include <gtest/gtest.h>

#include "services/updater/manifest.hpp"

namespace orlenta::updater {
namespace {

// The other fields keep their defaults, which the address test below shows to be linux, x86_64 and
// deb.
Platform linux_deb() { return Platform{.current_version = "1.0.0"}; }

TEST(UpdaterManifest, FillsPlaceholdersPlainAndEncoded) {
    // The plus sign and the space must come out as %2B and %20, while dots and hyphens stay as
    // they are.
    Platform platform{.current_version = "1.0.0-rc.1+b 2"};
    EXPECT_EQ(fill_placeholders("https://x.test/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}", platform),
              "https://x.test/linux/x86_64/deb/1.0.0-rc.1%2Bb%202");
    EXPECT_EQ(fill_placeholders("https://x.test/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D?v=%7B%7Bcurrent_version%7D%7D&k="
                                "%7B%7Bbundle_type%7D%7D",
                                platform),
              "https://x.test/linux-x86_64?v=1.0.0-rc.1%2Bb%202&k=deb");
    EXPECT_EQ(fill_placeholders("https://x.test/latest.json", platform), "https://x.test/latest.json");
    EXPECT_EQ(fill_placeholders("https://x.test/{{target}}{{target}}", platform), "https://x.test/linuxlinux");
}

TEST(UpdaterManifest, ReadsPlatformsAndTopLevelForms) {
    auto platforms = Json::parse(R"({"version":"1.2.0","notes":"Cambios","pub_date":"2026-05-03T10:00:00Z",
        "platforms":{"windows-x86_64":{"url":"https://x.test/w.exe","signature":"W"},
                     "linux-x86_64":{"url":"https://x.test/generic.deb","signature":"G"},
                     "linux-x86_64-deb":{"url":"https://x.test/o.deb","signature":"S"}}})");
    auto release = read_manifest(platforms, linux_deb());
    ASSERT_TRUE(release && *release);
    EXPECT_EQ((*release)->version, "1.2.0");
    EXPECT_EQ((*release)->url, "https://x.test/o.deb");
    EXPECT_EQ((*release)->signature, "S");
    EXPECT_EQ((*release)->notes, "Cambios");
    EXPECT_EQ((*release)->pub_date, "2026-05-03T10:00:00Z");

    // Without the entry that names the bundle type, the lookup falls back to the plain
    // linux-x86_64 entry.
    platforms["platforms"].erase("linux-x86_64-deb");
    release = read_manifest(platforms, linux_deb());
    ASSERT_TRUE(release && *release);
    EXPECT_EQ((*release)->url, "https://x.test/generic.deb");

    auto top = Json::parse(R"({"version":"1.0.1","url":"https://x.test/t.deb","signature":"T"})");
    release = read_manifest(top, linux_deb());
    ASSERT_TRUE(release && *release);
    EXPECT_EQ((*release)->url, "https://x.test/t.deb");
    EXPECT_FALSE((*release)->notes);
    EXPECT_FALSE((*release)->pub_date);
}

TEST(UpdaterManifest, OffersOnlyNewerVersions) {
    // Equal, lower, and a pre-release of the installed 1.0.0, which ranks below it.
    for (const char* version : {"1.0.0", "0.9.9", "1.0.0-rc.1"}) {
        Json m = {{"version", version}, {"url", "https://x.test/a.deb"}, {"signature", "S"}};
        auto release = read_manifest(m, linux_deb());
        ASSERT_TRUE(release) << version;
        EXPECT_FALSE(*release) << version;
    }
    // Not newer: the platform table is not consulted.
    auto old = Json::parse(R"({"version":"0.1.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})");
    // A table with just a Windows entry makes a 2.0.0 manifest invalid, as the next test shows;
    // here it does not matter.
    ASSERT_TRUE(read_manifest(old, linux_deb()));
}

TEST(UpdaterManifest, RefusesInvalidManifests) {
    // Where the version can be read it is 2.0.0, above the installed 1.0.0, so a row cannot pass
    // as merely not newer.
    const char* bad[] = {
        R"([])",
        R"({"url":"https://x.test/a.deb","signature":"S"})",
        R"({"version":"v2","url":"https://x.test/a.deb","signature":"S"})",
        R"({"version":2,"url":"https://x.test/a.deb","signature":"S"})",
        R"({"version":"2.0.0","signature":"S"})",
        R"({"version":"2.0.0","url":"https://x.test/a.deb"})",
        R"({"version":"2.0.0","platforms":[]})",
        R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
        R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"u"}}})",
    };
    for (const char* text : bad) EXPECT_FALSE(read_manifest(Json::parse(text), linux_deb())) << text;
}

}  // namespace
}  // namespace orlenta::updater
