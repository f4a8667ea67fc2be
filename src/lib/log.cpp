/*
 * Builds one UTC-stamped text line from a target, level and message, and prints it to standard
 * output under a mutex, so that lines written by several threads do not mix.
 */
#include "lib/log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace orlenta::log {
namespace {

const char* level_name(Level level) {
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    return "INFO";
}

std::mutex g_mutex;

}  // namespace

std::string format_line(std::int64_t unix_seconds, std::string_view target, Level level, std::string_view message) {
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    // gmtime_r fills the struct on this stack, so the function keeps no shared state and needs no
    // lock. Second 0 gives "[1970-01-01][00:00:00]".
    gmtime_r(&t, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string line = stamp;
    line += '[';
    line += target;
    line += "][";
    line += level_name(level);
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

std::expected<void, std::string> start(const std::filesystem::path&) { return {}; }

void write(Level level, std::string_view target, std::string_view message) {
    // Dropped before the clock is read or any text is built.
    if (level == Level::Debug || level == Level::Trace) return;
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    auto line = format_line(now.count(), target, level, message);
    // The line is finished before the lock is taken, so threads wait only for the output itself.
    std::lock_guard lock(g_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace orlenta::log
