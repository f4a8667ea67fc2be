#pragma once
// The program's log: info and above to the live file in the log folder and to standard output.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orlenta::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// The live file is moved aside before a record would take it past this size.
inline constexpr std::uint64_t kMaxFileBytes = 2000000;
// Moved-aside files kept beside the live file.
inline constexpr std::size_t kKeptFiles = 5;
inline constexpr const char* kLiveFileName = "orlenta.log";

// "[2025-03-01][09:05:07][target][INFO] message\n"
std::string format_line(std::int64_t unix_seconds, std::string_view target, Level level, std::string_view message);

// "orlenta_2025-03-01_09-05-07.log"
std::string moved_aside_name(std::int64_t unix_seconds);

// Creates the log folder, opens the live file (moving it aside when it is full) and prunes the
// moved-aside files. Only a folder or live file that cannot be made fails; a failed prune or
// move aside goes to standard error and logging goes on. The folder and the log files are made
// readable by their owner only, also when they exist already.
std::expected<void, std::string> start(const std::filesystem::path& log_dir);

// Closes the live file; later records go to standard output only.
void stop();

void write(Level level, std::string_view target, std::string_view message);

// A secret of this run (a key that local addresses carry): from now on every record has it
// replaced with "…", whoever wrote the record. A record that ends inside a secret (a cut text)
// loses that piece too. Removing it stops the replacing.
void add_secret(std::string secret);
void remove_secret(std::string_view secret);

// Text from outside (pages, files, links), kept on one line: line breaks, tabs and the other
// control characters (C0, DEL, C1) are written as escapes, "\n" or "\u{85}", so it can never
// start a record of its own.
std::string escape_controls(std::string_view text);

inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }

// Seconds since the Unix epoch; an empty function restores the system clock.
void set_clock(std::function<std::int64_t()> clock);
// Whether records also go to standard output (on by default).
void set_console(bool enabled);

}  // namespace orlenta::log
