/*
 * Checks a lock file that lets one holder in at a time: waiting and release, child processes,
 * which files are accepted, and how failures are told apart. Each test takes the lock on a path in
 * its own temporary folder and looks at the result, either a held lock or a failure with a kind
 * and a text. Cases that need another user or a system call filter run in a separate process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <thread>

#include "base/file_lock.hpp"
#include "support/fake_app.hpp"
#include "support/plain_user.hpp"

namespace orlenta {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The lock belongs to an open file, not to the process, so a second attempt in the same process is
// refused like one from another program.
TEST(FileLock, OneHolderAtATimeAndTheNextWaitsForItsRelease) {
    testing::TempDir dir;
    auto file = dir.path() / "orlenta.lock";
    auto first = FileLock::acquire(file, 0ms);
    ASSERT_TRUE(first);
    // Waits its 100 ms in vain, because the first lock is still held.
    auto second = FileLock::acquire(file, 100ms);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, FileLock::Failure::Busy);
    // A holder that goes away while the next one waits (a relaunch) lets it in.
    std::thread release([held = std::move(*first)]() mutable {
        // Long enough for the main thread to be waiting already, and well under its limit of 5000
        // ms.
        std::this_thread::sleep_for(150ms);
        // Moved into a local, so the lock is released when the thread's function ends.
        FileLock gone = std::move(held);
    });
    auto third = FileLock::acquire(file, 5000ms);
    release.join();
    EXPECT_TRUE(third);
}

// After a fork both processes share the same open file, so the lock would last as long as the
// child's copy. That copy must close when the child starts another program.
TEST(FileLock, ACopyStartedByTheHolderDoesNotInheritIt) {
    testing::TempDir dir;
    auto file = dir.path() / "orlenta.lock";
    auto held = FileLock::acquire(file, 0ms);
    ASSERT_TRUE(held);
    // The child's end of this pipe closes when it starts its program: that is the moment to wait for.
    int started[2];
    // Both ends close when a program is started, so the child's start shows up as the end of the
    // pipe.
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    ::close(started[1]);
    char byte;
    // Returns 0 once the last write end is closed, which is why the parent closes its own first;
    // otherwise this would wait for ever. An interrupted read is tried again.
    while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(started[0]);
    { FileLock gone = std::move(*held); }
    // Free once the child runs its program, long before that program ends.
    EXPECT_TRUE(FileLock::acquire(file, 5000ms));
    ::kill(child, SIGTERM);
    // Collects the ended child, so it does not stay behind as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(FileLock, TheLockIsOnlyEverThisUsersOwnRegularFile) {
    struct Case {
        const char* name;
        // Gets the lock's path and a second path in the same folder for a link to point to.
        std::function<void(const fs::path& lock, const fs::path& elsewhere)> make;
        std::string refusal;  // empty: the lock is taken
    };
    const Case cases[] = {
        {"missing", [](const fs::path&, const fs::path&) {}, ""},
        {"own file", [](const fs::path& lock, const fs::path&) { std::ofstream(lock) << "x"; }, ""},
        {"folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }, "es una carpeta"},
        {"dangling link", [](const fs::path& lock, const fs::path& elsewhere) { fs::create_symlink(elsewhere, lock); },
         "es un enlace"},
        {"link to an own file",
         [](const fs::path& lock, const fs::path& elsewhere) {
             std::ofstream(elsewhere) << "x";
             fs::create_symlink(elsewhere, lock);
         },
         "es un enlace"},
        {"named pipe", [](const fs::path& lock, const fs::path&) { ::mkfifo(lock.c_str(), 0600); },
         "no es un archivo común"},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        auto lock = dir.path() / "orlenta.lock";
        auto elsewhere = dir.path() / "afuera";
        c.make(lock, elsewhere);
        // True only for the link to an own file. The last check compares with it, so a dangling
        // link must not have its target created, nor an existing target removed.
        bool existed = fs::exists(elsewhere);
        auto locked = FileLock::acquire(lock, 0ms);
        if (c.refusal.empty()) {
            EXPECT_TRUE(locked) << c.name << ": " << locked.error().detail;
            // Asks about the path itself without following links. In the "missing" case this also
            // shows that taking the lock creates the file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock))) << c.name;
            continue;
        }
        ASSERT_FALSE(locked) << c.name;
        EXPECT_EQ(locked.error().kind, FileLock::Failure::NotOwnFile) << c.name;
        EXPECT_EQ(locked.error().detail, c.refusal) << c.name;
        // Nothing is made where a link points.
        EXPECT_EQ(fs::exists(elsewhere), existed) << c.name;
    }
}

TEST(FileLock, AnotherUsersFileIsRefusedWhetherOrNotItOpens) {
    // Only root can give a file to another user, which both halves of the test depend on.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as another user";
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    // Root's private file, seen by a plain user: it does not even open.
    auto lock = dir.path() / "orlenta.lock";
    std::ofstream(lock) << "x";
    ::chmod(lock.c_str(), 0600);
    // The result comes back from the plain user's side as text, so the lock attempt is reduced to
    // a word or its reason.
    std::string seen = testing::as_plain_user([&] {
        auto locked = FileLock::acquire(lock, 0ms);
        return locked ? std::string("locked") : locked.error().detail;
    });
    // The owner is named as the reason even though the file could not be opened, rather than a
    // general permission error.
    EXPECT_EQ(seen, "pertenece a otro usuario");
    // A plain user's file that anyone may write opens for root, and is still not root's.
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    ::chmod(lock.c_str(), 0666);
    auto locked = FileLock::acquire(lock, 0ms);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().kind, FileLock::Failure::NotOwnFile);
    EXPECT_EQ(locked.error().detail, "pertenece a otro usuario");
}

// Makes every flock of this process fail with `error`, as a file system without locks does.
bool refuse_flock(int error) {
    // Loads the system call's number and compares it with flock. A match goes on to the next line,
    // which returns the error; any other call skips that line and is allowed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // The first call must come first: without it the kernel refuses a filter from a process that
    // lacks privileges. A filter cannot be taken off again, so this is for a child process only.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The child reports through its exit code: 0 means the lock was taken, 2 that the filter could not
// be set, and 10 plus the kind gives the failure. The offset keeps the kinds clear of the other
// two codes.
TEST(FileLockDeathTest, LockingTheFileSystemCannotDoIsToldApartFromOtherFailures) {
    const std::pair<int, FileLock::Failure> cases[] = {
        {ENOLCK, FileLock::Failure::Unsupported},
        {EOPNOTSUPP, FileLock::Failure::Unsupported},
        {EIO, FileLock::Failure::Error},
    };
    for (const auto& [error, kind] : cases) {
        testing::TempDir dir;
        auto lock = dir.path() / "orlenta.lock";
        // The filter stays with the child that the death test runs.
        EXPECT_EXIT(
            {
                if (!refuse_flock(error)) ::_exit(2);
                auto locked = FileLock::acquire(lock, 0ms);
                ::_exit(locked ? 0 : 10 + static_cast<int>(locked.error().kind));
            },
            ::testing::ExitedWithCode(10 + static_cast<int>(kind)), "")
            << error;
    }
}

// Taking the lock creates its file but not the folder around it. The text comes from the system,
// so it only has to be present.
TEST(FileLock, AFolderThatCannotHoldTheFileIsAnError) {
    testing::TempDir dir;
    auto locked = FileLock::acquire(dir.path() / "missing" / "orlenta.lock", 0ms);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().kind, FileLock::Failure::Error);
    EXPECT_FALSE(locked.error().detail.empty());
}

}  // namespace
}  // namespace orlenta
