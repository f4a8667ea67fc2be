/*
 * Checks which folder a file dialog opens in, given a wanted path, with the home folder as the
 * fallback.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "shell/dialogs.hpp"

namespace orlenta::shell {
namespace {

namespace fs = std::filesystem;

TEST(DialogStartFolder, AFolderItsParentOrHomeNeverNothing) {
    fs::path root = fs::temp_directory_path() / "orlenta-dialog-start";
    // Clears what an aborted earlier run left under this fixed name.
    fs::remove_all(root);
    fs::create_directories(root / "songs");
    std::ofstream(root / "songs" / "a.xml") << "x";
    // Not created, so the fallback is returned as given.
    fs::path home = root / "home";
    struct Case {
        std::string default_path;
        fs::path expected;
    };
    // The search goes up one level at most: gone does not exist, so the answer is home although
    // root exists.
    const Case cases[] = {
        {"", home},
        {(root / "songs").string(), root / "songs"},
        {(root / "songs" / "a.xml").string(), root / "songs"},
        {(root / "songs" / "new.olbackup").string(), root / "songs"},
        {"Orlenta-2026.olbackup", home},
        {(root / "gone" / "b.xml").string(), home},
    };
    for (const auto& c : cases) EXPECT_EQ(dialog_start_folder(c.default_path, home), c.expected) << c.default_path;
    fs::remove_all(root);
}

}  // namespace
}  // namespace orlenta::shell
