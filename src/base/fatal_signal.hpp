#pragma once
// A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes one record to the live log file
// and to standard error before the program dies as it would have, so a crash is never silent.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace orlenta::log {

// Installs the handlers; the record goes to `live_file` (opened anew at the signal, so a file
// moved aside meanwhile does not matter).
void install_fatal_signal_record(const std::filesystem::path& live_file);

// The record, written without allocating into `out` (at least 128 bytes); gives its length. Safe
// inside a signal handler.
std::size_t format_fatal_signal_record(char* out, std::size_t size, std::int64_t unix_seconds, int signal_number);

}  // namespace orlenta::log
