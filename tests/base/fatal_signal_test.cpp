#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "base/fatal_signal.hpp"
#include "support/fake_app.hpp"

namespace orlenta::log {
namespace {

TEST(FatalSignal, TheRecordHasTheLogsFormWithTheSignal) {
    const std::tuple<std::int64_t, int, std::string> cases[] = {
        {0, SIGSEGV, "[1970-01-01][00:00:00][orlenta_lib][ERROR] el programa terminó por una señal fatal 11 (SIGSEGV)\n"},
        {1797564126, SIGABRT, "[2026-12-18][03:22:06][orlenta_lib][ERROR] el programa terminó por una señal fatal 6 (SIGABRT)\n"},
        {951782400, SIGBUS, "[2000-02-29][00:00:00][orlenta_lib][ERROR] el programa terminó por una señal fatal 7 (SIGBUS)\n"},
    };
    for (const auto& [seconds, signal_number, expected] : cases) {
        char line[256];
        std::size_t length = format_fatal_signal_record(line, sizeof line, seconds, signal_number);
        EXPECT_EQ(std::string(line, length), expected);
    }
}

TEST(FatalSignalDeathTest, ACrashWritesOneRecordAndStillDiesOfItsSignal) {
    testing::TempDir dir;
    auto file = dir.path() / "orlenta.log";
    std::ofstream(file) << "[2026-12-18][04:00:00][orlenta_lib][INFO] antes\n";
    EXPECT_EXIT(
        {
            install_fatal_signal_record(file);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "señal fatal 11 \\(SIGSEGV\\)");
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_NE(text.str().find("antes\n["), std::string::npos);
    EXPECT_NE(text.str().find("[orlenta_lib][ERROR] el programa terminó por una señal fatal 11 (SIGSEGV)\n"), std::string::npos);
}

}  // namespace
}  // namespace orlenta::log
