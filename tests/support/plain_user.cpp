/*
 * Passes the work's string from a forked child back to the parent through a pipe.
 */
#include "support/plain_user.hpp"

#include <sys/wait.h>
#include <unistd.h>

namespace orlenta::testing {

std::string as_plain_user(const std::function<std::string()>& work) {
    if (geteuid() != 0) return work();
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "pipe failed";
    pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        // The group goes first: after setuid the process may no longer change it.
        std::string out = setgid(65534) == 0 && setuid(65534) == 0 ? work() : "setuid failed";
        (void)!write(pipe_fds[1], out.data(), out.size());
        // Skips the exit handlers and stdio buffers inherited from the parent.
        _exit(0);
    }
    // While this copy stays open, the read loop never sees end of file.
    close(pipe_fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    waitpid(child, nullptr, 0);
    return out;
}

}  // namespace orlenta::testing
