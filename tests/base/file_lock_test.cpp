#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "base/file_lock.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

using namespace std::chrono_literals;

TEST(FileLock, OneHolderAtATimeAndTheNextWaitsForItsRelease) {
    testing::TempDir dir;
    auto file = dir.path() / "orlenta.lock";
    auto first = FileLock::acquire(file, 0ms);
    ASSERT_TRUE(first);
    auto second = FileLock::acquire(file, 100ms);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, FileLock::Failure::Busy);
    // A holder that goes away while the next one waits (a relaunch) lets it in.
    std::thread release([held = std::move(*first)]() mutable {
        std::this_thread::sleep_for(150ms);
        FileLock gone = std::move(held);
    });
    auto third = FileLock::acquire(file, 5000ms);
    release.join();
    EXPECT_TRUE(third);
}

TEST(FileLock, ACopyStartedByTheHolderDoesNotInheritIt) {
    testing::TempDir dir;
    auto file = dir.path() / "orlenta.lock";
    auto held = FileLock::acquire(file, 0ms);
    ASSERT_TRUE(held);
    pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "3", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    { FileLock gone = std::move(*held); }
    // Free once the child has started its program, long before that program ends.
    EXPECT_TRUE(FileLock::acquire(file, 1000ms));
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(FileLock, AFolderThatCannotHoldTheFileIsAnError) {
    testing::TempDir dir;
    auto locked = FileLock::acquire(dir.path() / "missing" / "orlenta.lock", 0ms);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().kind, FileLock::Failure::Error);
    EXPECT_FALSE(locked.error().detail.empty());
}

}  // namespace
}  // namespace orlenta
