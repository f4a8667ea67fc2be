/*
 * Runs the file logger against a temporary folder and judges it by what ends up on disk: line
 * layout, names and sizes of files moved aside, pruning, permissions and the masking of registered
 * secrets. The logger is state shared by the whole process, so the fixture swaps in its own clock
 * and silences the console before a test, then stops the logger and puts both back. Files of a
 * chosen size are laid down before log::start, because starting can already move the live file
 * aside or delete old ones. With the clock held at one second, names of moved files can be
 * predicted exactly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "base/log.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {
namespace fs = std::filesystem;

// Month, day, hour, minute and second are all single digits here, so the expected texts also prove
// the zero padding.
constexpr std::int64_t kMarch1 = 1740819907;  // 2025-03-01 09:05:07 UTC

class LogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_console(false);
        // The lambda holds a pointer to this fixture and reads `now` when called, so it must not
        // outlive the test; TearDown replaces it.
        log::set_clock([this] { return now; });
        fs::create_directories(dir());
    }
    // The logger is stopped while the fixture's clock is still valid, and only then is the clock
    // dropped.
    void TearDown() override {
        log::stop();
        log::set_clock({});
        log::set_console(true);
    }
    fs::path dir() const { return tmp.path() / "state" / "logs"; }
    fs::path live() const { return dir() / "orlenta.log"; }
    // Replaces whatever the file held. The stream closes on return, so the full size is on disk
    // before the next step looks at it.
    void fill(const fs::path& path, std::uint64_t bytes) {
        std::ofstream out(path, std::ios::binary);
        out << std::string(bytes, 'x');
    }
    // A record whose whole line is `bytes` long.
    void write_line_of(std::size_t bytes) {
        // An empty message still costs the brackets, the space and the newline: 12 + 10 + 3 + 6 +
        // 1 + 1 = 33 bytes for tag "t" at Info. A 100-byte line therefore carries 67 letters.
        // `bytes` must be at least 33, or the unsigned subtraction wraps round.
        std::size_t overhead = log::format_line(now, "t", log::Level::Info, "").size();
        log::info("t", std::string(bytes - overhead, 'm'));
    }
    std::string live_text() const {
        std::ifstream in(live());
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Lists folders as well as files, and the live file too, so counts taken from it include
    // "orlenta.log".
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir())) out.insert(e.path().filename().string());
        return out;
    }

    testing::TempDir tmp;
    std::int64_t now = kMarch1;
};

TEST(LogFormat, LineAndMovedAsideName) {
    EXPECT_EQ(log::format_line(kMarch1, "orlenta_lib::displays", log::Level::Info, "hola\nmundo"),
              "[2025-03-01][09:05:07][orlenta_lib::displays][INFO] hola\nmundo\n");
    // An empty message keeps the space after the level, which write_line_of() counts as overhead.
    EXPECT_EQ(log::format_line(kMarch1, "ipc", log::Level::Error, ""), "[2025-03-01][09:05:07][ipc][ERROR] \n");
    EXPECT_EQ(log::moved_aside_name(kMarch1), "orlenta_2025-03-01_09-05-07.log");
}

TEST_F(LogFiles, StartMovesAsideOnlyAtTheLimit) {
    for (auto [size, moved] : {std::pair{log::kMaxFileBytes, true}, std::pair{log::kMaxFileBytes - 1, false}}) {
        // The first round leaves a moved-aside file behind; without a clean folder the second
        // round would find it and fail.
        fs::remove_all(dir());
        fs::create_directories(dir());
        fill(live(), size);
        ASSERT_TRUE(log::start(dir()));
        EXPECT_EQ(fs::exists(dir() / "orlenta_2025-03-01_09-05-07.log"), moved) << size;
        // After a move, start has already created a new, empty live file. One byte below the
        // limit, the old content stays in place.
        EXPECT_EQ(fs::file_size(live()), moved ? 0 : size);
        log::stop();
    }
}

TEST_F(LogFiles, MovesAsideBeforeALineThatWouldPassTheLimit) {
    fill(live(), log::kMaxFileBytes - 100);
    ASSERT_TRUE(log::start(dir()));
    write_line_of(100);  // exactly at the limit: stays
    EXPECT_EQ(fs::file_size(live()), log::kMaxFileBytes);
    EXPECT_EQ(names().size(), 1u);
    // The live file is now full, so it is moved first and the new one holds just these 200 bytes.
    write_line_of(200);
    EXPECT_EQ(fs::file_size(live()), 200u);
    EXPECT_EQ(fs::file_size(dir() / "orlenta_2025-03-01_09-05-07.log"), log::kMaxFileBytes);
}

TEST_F(LogFiles, OversizedLineIsWrittenWholeAndTheNextMovesIt) {
    ASSERT_TRUE(log::start(dir()));
    // The live file is empty when this line arrives, so it is neither split nor preceded by a
    // move. The 50-byte line that follows triggers the move.
    write_line_of(3000000);
    EXPECT_EQ(fs::file_size(live()), 3000000u);
    write_line_of(50);
    EXPECT_EQ(fs::file_size(live()), 50u);
    EXPECT_EQ(fs::file_size(dir() / "orlenta_2025-03-01_09-05-07.log"), 3000000u);
}

TEST_F(LogFiles, StartPrunesToFiveAndLeavesOtherFilesAlone) {
    for (int day = 1; day <= 7; ++day) fill(dir() / ("orlenta_2025-01-0" + std::to_string(day) + "_00-00-00.log"), 1);
    // Each name misses the pattern "orlenta_" + anything + ".log" at one end or the other. None
    // may be deleted or counted among the five.
    const char* strangers[] = {"orlenta.txt", "orlentaX.log", "orlenta_2000.log.old", "orlenta_2000-01-01.log.bak",
                               "other_2000.log"};
    for (auto name : strangers) fill(dir() / name, 1);
    // Its name fits the pattern and sorts before the 2025 files, so it would be the first to go if
    // folders were counted.
    fs::create_directory(dir() / "orlenta_1999-01-01_00-00-00.log");  // a folder, not a moved-aside file
    fill(live(), 10);
    ASSERT_TRUE(log::start(dir()));
    auto left = names();
    EXPECT_FALSE(left.contains("orlenta_2025-01-01_00-00-00.log"));
    EXPECT_FALSE(left.contains("orlenta_2025-01-02_00-00-00.log"));
    for (int day = 3; day <= 7; ++day) EXPECT_TRUE(left.contains("orlenta_2025-01-0" + std::to_string(day) + "_00-00-00.log"));
    for (auto name : strangers) EXPECT_TRUE(left.contains(name)) << name;
    EXPECT_TRUE(left.contains("orlenta_1999-01-01_00-00-00.log"));
    EXPECT_EQ(fs::file_size(live()), 10u);
}

TEST_F(LogFiles, MoveAsideKeepsFiveAndRenamesASameSecondClash) {
    for (int day = 1; day <= 5; ++day) fill(dir() / ("orlenta_2025-01-0" + std::to_string(day) + "_00-00-00.log"), 1);
    fill(live(), log::kMaxFileBytes);
    ASSERT_TRUE(log::start(dir()));  // the full live file becomes the fifth, the oldest goes
    auto left = names();
    EXPECT_FALSE(left.contains("orlenta_2025-01-01_00-00-00.log"));
    EXPECT_TRUE(left.contains("orlenta_2025-01-02_00-00-00.log"));
    EXPECT_TRUE(left.contains("orlenta_2025-03-01_09-05-07.log"));

    write_line_of(log::kMaxFileBytes);  // fills the new live file
    // The ".bak" name no longer ends in ".log", so that file falls outside the pattern that
    // pruning looks for.
    write_line_of(100);                 // same second: the earlier file becomes ".bak"
    left = names();
    EXPECT_TRUE(left.contains("orlenta_2025-03-01_09-05-07.log.bak"));
    EXPECT_EQ(fs::file_size(dir() / "orlenta_2025-03-01_09-05-07.log"), log::kMaxFileBytes);
    EXPECT_EQ(fs::file_size(dir() / "orlenta_2025-03-01_09-05-07.log.bak"), log::kMaxFileBytes);
    EXPECT_EQ(fs::file_size(live()), 100u);
}

TEST_F(LogFiles, AWriteThatRotatesKeepsExactlyFiveMovedAsideFiles) {
    for (int day = 1; day <= 5; ++day) fill(dir() / ("orlenta_2025-01-0" + std::to_string(day) + "_00-00-00.log"), 1);
    fill(live(), 10);
    ASSERT_TRUE(log::start(dir()));
    write_line_of(log::kMaxFileBytes);  // passes the limit: the live file is moved aside first
    std::set<std::string> moved_aside;
    // The live "orlenta.log" has no underscore after the name, so this filter leaves it out.
    for (const auto& name : names())
        if (name.starts_with("orlenta_") && name.ends_with(".log")) moved_aside.insert(name);
    // Five old files plus the one just moved make six, so the oldest, January 1, has to go during
    // the write itself, not at the next start.
    EXPECT_EQ(moved_aside, (std::set<std::string>{"orlenta_2025-01-02_00-00-00.log", "orlenta_2025-01-03_00-00-00.log",
                                                  "orlenta_2025-01-04_00-00-00.log", "orlenta_2025-01-05_00-00-00.log",
                                                  "orlenta_2025-03-01_09-05-07.log"}));
    EXPECT_EQ(fs::file_size(dir() / "orlenta_2025-03-01_09-05-07.log"), 10u);
    EXPECT_EQ(fs::file_size(live()), log::kMaxFileBytes);
}

TEST_F(LogFiles, APruneThatFailsIsReportedAndStartGoesOn) {
    for (int day = 1; day <= 7; ++day) fill(dir() / ("orlenta_2025-01-0" + std::to_string(day) + "_00-00-00.log"), 1);
    fs::path stuck = dir() / "orlenta_2025-01-01_00-00-00.log";
    // An immutable file cannot be deleted even by root. Setting the flag needs privileges and a
    // file system that supports it, hence the skip.
    if (std::system(("chattr +i '" + stuck.string() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no chattr";
    ::testing::internal::CaptureStderr();
    auto started = log::start(dir());
    std::string reported = ::testing::internal::GetCapturedStderr();
    // The flag is cleared before any check runs, since the file could not be deleted while it is
    // set.
    std::system(("chattr -i '" + stuck.string() + "'").c_str());
    EXPECT_TRUE(started);
    EXPECT_NE(reported.find(stuck.string()), std::string::npos) << reported;
    // Seven old files and the live one. January 2 could have been deleted but is still there.
    EXPECT_EQ(names().size(), 8u);  // the first failed deletion stops the pruning
    log::info("t", "sigue");
    EXPECT_GT(fs::file_size(live()), 0u);
}

TEST_F(LogFiles, CreatesAMissingFolderWithItsParents) {
    fs::path deep = tmp.path() / "a" / "b" / "logs";
    ASSERT_TRUE(log::start(deep));
    log::warn("orlenta_lib", "uno");
    log::write(log::Level::Debug, "orlenta_lib", "no");
    // Read while the logger is still running, so a line must have reached the file by the time the
    // call returns. The Debug line is not expected.
    std::ifstream in(deep / "orlenta.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "[2025-03-01][09:05:07][orlenta_lib][WARN] uno\n");
}

TEST_F(LogFiles, AFolderThatCannotBeMadeFailsStart) {
    // A regular file stands where a parent folder is needed, which makes creation fail whatever
    // the user's rights.
    fill(tmp.path() / "blocker", 1);
    EXPECT_FALSE(log::start(tmp.path() / "blocker" / "logs"));
}

// Keeps the permission bits and drops the file type. A failed stat gives 0, which matches none of
// the modes expected below.
unsigned mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(LogFiles, TheFolderAndTheLogFilesAreTheOwnersOnly) {
    fs::path moved = dir() / "orlenta_2025-01-01_00-00-00.log";
    fill(live(), 10);
    fill(moved, 10);
    fill(dir() / "notas.txt", 1);
    // Set explicitly, so that the starting modes do not depend on the umask of the test run.
    for (const auto& path : {dir(), live(), moved, dir() / "notas.txt"}) ::chmod(path.c_str(), fs::is_directory(path) ? 0755 : 0644);
    ASSERT_TRUE(log::start(dir()));
    EXPECT_EQ(mode_of(dir()), 0700u);
    EXPECT_EQ(mode_of(live()), 0600u);
    EXPECT_EQ(mode_of(moved), 0600u);
    EXPECT_EQ(mode_of(dir() / "notas.txt"), 0644u);  // not ours

    fs::path fresh = tmp.path() / "nuevo" / "logs";
    // Starts again without a stop in between; the logger moves over to the new folder.
    ASSERT_TRUE(log::start(fresh));
    log::info("t", "uno");
    EXPECT_EQ(mode_of(fresh), 0700u);
    EXPECT_EQ(mode_of(fresh / "orlenta.log"), 0600u);
}

TEST_F(LogFiles, ASecretNeverReachesALine) {
    const std::string token = "0f5c9a1e-7b2d-4c3e-9a8f-1d2e3f4a5b6c";
    ASSERT_TRUE(log::start(dir()));
    log::add_secret(token);
    const std::string base = "http://127.0.0.1:4321/" + token + "/";
    log::error("ui", "no se pudo reproducir " + base + "%2Fvideo.mp4 ni " + base + "x.webm");
    // Cuts the final slash and 19 of the token's 36 characters. The 17 left are still masked, so a
    // shortened URL does not leak the start of the token.
    log::warn("orlenta_lib", "cortado en " + base.substr(0, base.size() - 20));
    // Seven characters are too few to count as the secret and stay readable.
    log::warn("orlenta_lib", "corto " + token.substr(0, 7));
    log::remove_secret(token);
    // Once removed, the same token is written in full, which shows that masking depends on
    // registration and not on how the text looks.
    log::info("t", token);
    EXPECT_EQ(live_text(),
              "[2025-03-01][09:05:07][ui][ERROR] no se pudo reproducir http://127.0.0.1:4321/…/%2Fvideo.mp4 ni "
              "http://127.0.0.1:4321/…/x.webm\n"
              "[2025-03-01][09:05:07][orlenta_lib][WARN] cortado en http://127.0.0.1:4321/…\n"
              "[2025-03-01][09:05:07][orlenta_lib][WARN] corto 0f5c9a1\n"
              "[2025-03-01][09:05:07][t][INFO] " + token + "\n");
}

}  // namespace
}  // namespace orlenta
