#pragma once
// The program's log: info and above to the live file in the log folder and to standard output.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlenta::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// "[2025-03-01][09:05:07][target][INFO] message\n"
std::string format_line(std::int64_t unix_seconds, std::string_view target, Level level, std::string_view message);

// Opens (creating) the log folder and the live file; prunes moved-aside files.
std::expected<void, std::string> start(const std::filesystem::path& log_dir);

void write(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }

}  // namespace orlenta::log
