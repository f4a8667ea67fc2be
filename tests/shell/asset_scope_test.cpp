/*
 * Guards the rules that decide which local files the shell serves and which bytes of them.
 * resolve_asset_path turns a percent-encoded address into a real file under one of the given roots
 * or gives a reason for refusing; within_root compares paths; is_scope_root decides which folders
 * may become roots; parse_range reads a Range header. The tests of files and folders work in a
 * temporary directory, since links and missing files have to be looked up on a disk.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "shell/asset_scope.hpp"
#include "shell/folders.hpp"
#include "support/fake_app.hpp"

namespace orlenta::shell {
namespace {

namespace fs = std::filesystem;

std::string encode(const std::string& path) {
    std::string out;
    // Read as unsigned char because isalnum must not get a negative value, which the bytes of a
    // letter such as á give where char is signed. The slash is encoded too, as %2F.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

TEST(AssetScope, ResolvesInsideAndRefusesEverythingElse) {
    testing::TempDir dir;
    fs::path root = dir.path() / "pics";
    fs::path outside = dir.path() / "outside";
    touch(root / "a.png");
    touch(root / "sub" / "b.mp4");
    touch(root / "my file%.png");
    touch(outside / "secret.txt");
    // Begins with the same letters as the root, so a plain text prefix test would let it in.
    touch(dir.path() / "pics-evil" / "x.png");
    // Both links lie inside the root and lead out of it, so the target has to be judged, not the
    // name.
    fs::create_symlink(outside / "secret.txt", root / "link.png");
    fs::create_directory_symlink(outside, root / "dirlink");
    std::vector<fs::path> roots{root};
    const std::string r = root.string();

    // A row with no path expects the refusal. A missing file outside the root is OutsideScope and
    // not NotFound, so the answer does not tell whether a file exists there. The name my file%.png
    // becomes my%20file%25.png and must be decoded once.
    struct Case {
        std::string encoded;
        std::optional<fs::path> ok;
        AssetRefusal refusal = AssetRefusal::BadPath;
    } cases[] = {
        {encode(r + "/a.png"), root / "a.png"},
        {encode(r + "/sub/b.mp4"), root / "sub" / "b.mp4"},
        {r + "/sub/b.mp4", root / "sub" / "b.mp4"},  // plain slashes
        {encode(r + "/my file%.png"), root / "my file%.png"},
        {encode(r + "/sub/../a.png"), root / "a.png"},
        {encode(r + "/../outside/secret.txt"), std::nullopt, AssetRefusal::OutsideScope},
        {r + "/%2e%2e/outside/secret.txt", std::nullopt, AssetRefusal::OutsideScope},
        {r + "/%2E%2E%2Foutside%2Fsecret.txt", std::nullopt, AssetRefusal::OutsideScope},
        {encode(r + "/link.png"), std::nullopt, AssetRefusal::OutsideScope},
        {encode(r + "/dirlink/secret.txt"), std::nullopt, AssetRefusal::OutsideScope},
        {encode((dir.path() / "pics-evil" / "x.png").string()), std::nullopt, AssetRefusal::OutsideScope},
        {encode((outside / "missing.png").string()), std::nullopt, AssetRefusal::OutsideScope},
        {encode(r + "/missing.png"), std::nullopt, AssetRefusal::NotFound},
        {encode(r), std::nullopt, AssetRefusal::NotFound},  // a folder is not a file
        {encode(r + "/a.png") + "%zz", std::nullopt, AssetRefusal::BadPath},
        {encode(r + "/a.png") + "%0", std::nullopt, AssetRefusal::BadPath},
        {encode(r + "/a.png") + "%00", std::nullopt, AssetRefusal::BadPath},
        {"a.png", std::nullopt, AssetRefusal::BadPath},
        {"", std::nullopt, AssetRefusal::BadPath},
    };
    for (const auto& c : cases) {
        auto got = resolve_asset_path(c.encoded, roots);
        if (c.ok) {
            ASSERT_TRUE(got.has_value()) << c.encoded;
            // The answer is the canonical path, so the expected one is resolved too; links above
            // the temporary folder then make no difference.
            EXPECT_EQ(*got, fs::canonical(*c.ok)) << c.encoded;
        } else {
            ASSERT_FALSE(got.has_value()) << c.encoded << " gave " << got->string();
            EXPECT_EQ(got.error(), c.refusal) << c.encoded;
        }
    }
}

TEST(AssetScope, ComparesWholeComponents) {
    EXPECT_TRUE(within_root("/home/a/Pictures/x.png", "/home/a/Pictures"));
    EXPECT_TRUE(within_root("/home/a/Pictures", "/home/a/Pictures"));
    EXPECT_TRUE(within_root("/home/a/Pictures/x.png", "/home/a/Pictures/"));
    // Pictures2 begins with the text of the root but is another component.
    EXPECT_FALSE(within_root("/home/a/Pictures2/x.png", "/home/a/Pictures"));
    EXPECT_FALSE(within_root("/home/a", "/home/a/Pictures"));
}

TEST(AssetScope, SpecialFoldersThatWouldOpenTheHomeAreNoRoots) {
    testing::TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path data = home / ".local" / "share" / "com.tamrisk.orlenta";
    fs::create_directories(data);
    fs::create_directories(home / "Imágenes");
    fs::create_directory_symlink(home, dir.path() / "enlace-a-home");
    // The home, the data folder and what lies above either are refused, also when reached through
    // a link, a trailing slash or dot-dot. A folder beneath them passes unless it holds the data
    // folder, as .local does.
    struct Case {
        fs::path folder;
        bool root;
    } cases[] = {
        {home / "Imágenes", true},
        {home / "Vídeos", true},  // not made yet: still the place it names
        {home, false},
        {home / "", false},
        {home / "Imágenes" / "..", false},
        {dir.path() / "enlace-a-home", false},
        {"/", false},
        {home / ".local", false},
        {home / ".local" / "share", false},
        {data, false},
        {data / "media", true},
        {dir.path(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_scope_root(c.folder, home, data), c.root) << c.folder;
}

TEST(AssetScope, ReadsSingleByteRanges) {
    // Both ends are inclusive: the last 100 of 1000 bytes are 900 to 999. An end past the file is
    // cut to 999. A start at or past the size cannot be satisfied, while a header in another form,
    // with several ranges or with its ends reversed counts as Whole.
    struct Case {
        const char* header;
        std::uint64_t size;
        RangeResult result;
        std::uint64_t first = 0, last = 0;
    } cases[] = {
        {"bytes=0-99", 1000, RangeResult::Partial, 0, 99},
        {"bytes=100-", 1000, RangeResult::Partial, 100, 999},
        {"bytes=-100", 1000, RangeResult::Partial, 900, 999},
        {"bytes=-5000", 1000, RangeResult::Partial, 0, 999},
        {"bytes=900-5000", 1000, RangeResult::Partial, 900, 999},
        {"bytes=1000-", 1000, RangeResult::Unsatisfiable},
        {"bytes=-0", 1000, RangeResult::Unsatisfiable},
        {"bytes=0-", 0, RangeResult::Unsatisfiable},
        {"bytes=5-2", 1000, RangeResult::Whole},
        {"bytes=0-1,5-6", 1000, RangeResult::Whole},
        {"items=0-1", 1000, RangeResult::Whole},
        {"bytes=abc-", 1000, RangeResult::Whole},
    };
    for (const auto& c : cases) {
        ByteRange range;
        EXPECT_EQ(parse_range(c.header, c.size, range), c.result) << c.header;
        if (c.result == RangeResult::Partial) {
            EXPECT_EQ(range.first, c.first) << c.header;
            EXPECT_EQ(range.last, c.last) << c.header;
        }
    }
}

}  // namespace
}  // namespace orlenta::shell
