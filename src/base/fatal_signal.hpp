#pragma once
// A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP from GLib's fatal errors,
// SIGSYS) writes one record to the live log file and to standard error before the program dies as
// it would have, so a crash is never silent.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace orlenta::log {

// Installs the handlers; the record goes to `live_file` (opened anew at the signal, so a file
// moved aside meanwhile does not matter).
void install_fatal_signal_record(const std::filesystem::path& live_file);

// A stack overflow can only be recorded on a stack of its own: the calling thread gets one for as
// long as this object lives. Every thread the program starts makes one first (the main thread's
// comes with install_fatal_signal_record). Threads that GLib, GIO, WebKit, GStreamer or libcurl
// start for themselves cannot: an overflow of their stacks still dies without a record.
class ThreadSignalStack {
public:
    ThreadSignalStack();
    ~ThreadSignalStack();
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

private:
    void* memory_ = nullptr;
    std::size_t size_ = 0;
};

// The record, written without allocating into `out` (at least 128 bytes); gives its length. Safe
// inside a signal handler.
std::size_t format_fatal_signal_record(char* out, std::size_t size, std::int64_t unix_seconds, int signal_number);

}  // namespace orlenta::log
