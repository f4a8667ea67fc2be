/*
 * Checks the log record written when a fatal signal ends the program. The format is tested
 * directly, with fixed times. The crashes run in child processes that install the handler, die of
 * the signal and leave a log file for the parent to read. Stack overflows are tried on each kind
 * of thread listed here.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "base/executor.hpp"
#include "base/fatal_signal.hpp"
#include "displays/clock.hpp"
#include "services/import_engine/source_files.hpp"
#include "support/fake_app.hpp"

namespace orlenta::log {
namespace {

// The time is in seconds since 1970, in UTC: 951782400 is 11016 whole days, which lands on the
// leap day of 2000.
TEST(FatalSignal, TheRecordHasTheLogsFormWithTheSignal) {
    const std::tuple<std::int64_t, int, std::string> cases[] = {
        {0, SIGSEGV, "[1970-01-01][00:00:00][orlenta_lib][ERROR] el programa terminó por una señal fatal 11 (SIGSEGV)\n"},
        {1797564126, SIGABRT, "[2026-12-18][03:22:06][orlenta_lib][ERROR] el programa terminó por una señal fatal 6 (SIGABRT)\n"},
        {951782400, SIGBUS, "[2000-02-29][00:00:00][orlenta_lib][ERROR] el programa terminó por una señal fatal 7 (SIGBUS)\n"},
        {0, SIGTRAP, "[1970-01-01][00:00:00][orlenta_lib][ERROR] el programa terminó por una señal fatal 5 (SIGTRAP)\n"},
        {0, SIGSYS, "[1970-01-01][00:00:00][orlenta_lib][ERROR] el programa terminó por una señal fatal 31 (SIGSYS)\n"},
    };
    for (const auto& [seconds, signal_number, expected] : cases) {
        char line[256];
        std::size_t length = format_fatal_signal_record(line, sizeof line, seconds, signal_number);
        // The string is built from the returned length, so a missing terminator would not matter.
        EXPECT_EQ(std::string(line, length), expected);
    }
}

TEST(FatalSignalDeathTest, ACrashWritesOneRecordAndStillDiesOfItsSignal) {
    testing::TempDir dir;
    auto file = dir.path() / "orlenta.log";
    // An earlier line is put in the file to show that the record is added after it and does not
    // replace it.
    std::ofstream(file) << "[2026-12-18][04:00:00][orlenta_lib][INFO] antes\n";
    EXPECT_EXIT(
        {
            install_fatal_signal_record(file);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "señal fatal 11 \\(SIGSEGV\\)");
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    // The old line is followed directly by the bracket that opens the new record.
    EXPECT_NE(text.str().find("antes\n["), std::string::npos);
    EXPECT_NE(text.str().find("[orlenta_lib][ERROR] el programa terminó por una señal fatal 11 (SIGSEGV)\n"), std::string::npos);
}

std::string text_of(const std::filesystem::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// GLib ends the program with SIGTRAP on its fatal errors, and a system call filter can do so with
// SIGSYS.
TEST(FatalSignalDeathTest, GLibsFatalErrorsAndForbiddenCallsWriteTheirRecord) {
    for (int signal_number : {SIGTRAP, SIGSYS}) {
        testing::TempDir dir;
        auto file = dir.path() / "orlenta.log";
        std::ofstream{file};
        EXPECT_EXIT(
            {
                install_fatal_signal_record(file);
                std::raise(signal_number);
            },
            ::testing::KilledBySignal(signal_number), "señal fatal");
        EXPECT_NE(text_of(file).find("señal fatal " + std::to_string(signal_number)), std::string::npos) << signal_number;
    }
}

// Volatile, so the compiler cannot assume the recursion has no end. With over 1 KiB per call, a
// stack of 8 MiB is gone after about 8000 calls, far before this depth.
volatile int g_never = INT_MAX;

// Recurses until the thread's stack runs out; the volatile frame keeps it from being folded away.
[[gnu::noinline]] int overflow(int depth) {
    volatile char frame[1024];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (depth == g_never) return 0;
    // Reading the frame after the call returns keeps the call from being turned into a loop.
    return overflow(depth + 1) + frame[0];
}

// The ways the program starts threads of its own, each given a job that overflows its stack.
const std::pair<const char*, std::function<void(std::function<void()>)>> kThreadStarts[] = {
    {"task pool", [](std::function<void()> job) {
         // Static, so that the pool outlives this function while the job runs.
         static Executor pool(2);
         pool.post(std::move(job));
     }},
    {"detached", [](std::function<void()> job) { displays::spawn_detached(std::move(job)); }},
    {"file readers", [](std::function<void()> job) {
         // The callback ignores its path, so empty paths will do; only their number matters.
         std::vector<std::filesystem::path> paths(128);
         import_engine::read_files_in_parallel<int>(paths, [&](const std::filesystem::path&) {
             job();
             return 0;
         });
     }},
};

// A handler cannot run on a stack that is used up, and on Linux an alternate signal stack belongs
// to one thread. So each way of starting threads must provide one, or the process would die
// without its record. The child's first thread just waits, which leaves the worker's crash as the
// only way out.
TEST(FatalSignalDeathTest, AStackOverflowOnAWorkerThreadWritesItsRecord) {
    for (const auto& [name, start] : kThreadStarts) {
        testing::TempDir dir;
        auto file = dir.path() / "orlenta.log";
        std::ofstream{file};
        EXPECT_EXIT(
            {
                install_fatal_signal_record(file);
                start([] { overflow(0); });
                for (;;) ::pause();
            },
            ::testing::KilledBySignal(SIGSEGV), "señal fatal 11 \\(SIGSEGV\\)")
            << name;
        EXPECT_NE(text_of(file).find("[orlenta_lib][ERROR] el programa terminó por una señal fatal 11 (SIGSEGV)\n"),
                  std::string::npos)
            << name;
    }
}

}  // namespace
}  // namespace orlenta::log
