#include "base/fatal_signal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace orlenta::log {
namespace {

// The live file's path, copied before any signal can come.
char g_live_file[4096];
// Room for the handler below, with plenty to spare for the kernel's signal frame.
constexpr std::size_t kSignalStackBytes = 64 * 1024;
// Where the handler runs when the main thread's stack is what broke.
alignas(16) char g_signal_stack[kSignalStackBytes];

// Everything below runs inside a signal handler: no allocation, no locks, no stdio.
struct Writer {
    char* out;
    std::size_t size;
    std::size_t used = 0;
    void text(const char* s) {
        while (*s && used + 1 < size) out[used++] = *s++;
    }
    void number(std::int64_t value, int width) {
        char digits[24];
        int n = 0;
        bool negative = value < 0;
        std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v && n < 24);
        while (n < width && n < 24) digits[n++] = '0';
        if (negative) text("-");
        while (n > 0 && used + 1 < size) out[used++] = digits[--n];
    }
};

const char* signal_name(int signal_number) {
    switch (signal_number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "?";
    }
}

void on_fatal_signal(int signal_number) {
    char line[256];
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::size_t length = format_fatal_signal_record(line, sizeof line, now.tv_sec, signal_number);
    (void)!::write(STDERR_FILENO, line, length);
    int fd = ::open(g_live_file, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        (void)!::write(fd, line, length);
        ::close(fd);
    }
    // Die as the signal would have: the default action, a core dump included.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

std::size_t format_fatal_signal_record(char* out, std::size_t size, std::int64_t unix_seconds, int signal_number) {
    // The civil date of a day count (Howard Hinnant's days_from_civil inverse), in plain arithmetic.
    std::int64_t days = unix_seconds >= 0 ? unix_seconds / 86400 : (unix_seconds - 86399) / 86400;
    std::int64_t seconds = unix_seconds - days * 86400;
    std::int64_t z = days + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    Writer w{out, size};
    w.text("[");
    w.number(year, 4);
    w.text("-");
    w.number(month, 2);
    w.text("-");
    w.number(day, 2);
    w.text("][");
    w.number(seconds / 3600, 2);
    w.text(":");
    w.number(seconds / 60 % 60, 2);
    w.text(":");
    w.number(seconds % 60, 2);
    w.text("][orlenta_lib][ERROR] el programa terminó por una señal fatal ");
    w.number(signal_number, 1);
    w.text(" (");
    w.text(signal_name(signal_number));
    w.text(")\n");
    if (size) out[w.used] = '\0';
    return w.used;
}

void install_fatal_signal_record(const std::filesystem::path& live_file) {
    std::strncpy(g_live_file, live_file.c_str(), sizeof g_live_file - 1);
    stack_t stack{};
    stack.ss_sp = g_signal_stack;
    stack.ss_size = sizeof g_signal_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    // A crash of the main thread's stack still gets its record.
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        sigaction(signal_number, &action, nullptr);
}

ThreadSignalStack::ThreadSignalStack() {
    // A new thread starts without an alternate stack; the handlers are the process's.
    long wanted = ::sysconf(_SC_SIGSTKSZ);
    size_ = std::max<std::size_t>(kSignalStackBytes, wanted > 0 ? static_cast<std::size_t>(wanted) : 0);
    void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size_;
    if (sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, size_);
        return;
    }
    memory_ = memory;
}

ThreadSignalStack::~ThreadSignalStack() {
    if (!memory_) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory_) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    ::munmap(memory_, size_);
}

}  // namespace orlenta::log
