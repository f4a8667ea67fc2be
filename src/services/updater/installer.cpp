/*
 * Runs the system's package tools as child processes and turns their exit status into a result.
 * Programs are started by absolute path with an argument array, so no shell interprets the package
 * path. Installing depends on the exit code alone, while reading the version also collects the
 * child's standard output through a pipe. Both calls block until the child has ended.
 */
#include "services/updater/installer.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace orlenta::updater {

std::vector<std::string> DebInstaller::command_line(const std::filesystem::path& package) {
    // apt-get takes a local package only by a path containing "/"; an absolute one always does.
    return {"/usr/bin/pkexec", "/usr/bin/apt-get", "install", "-y", std::filesystem::absolute(package).string()};
}

std::expected<void, std::string> DebInstaller::install(const std::filesystem::path& package) {
    auto args = command_line(package);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // list has to end with a null pointer.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (int err = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ); err != 0)
        return std::unexpected(std::string("no se pudo iniciar el instalador: ") + std::strerror(err));
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR means waiting again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected("no se pudo esperar al instalador");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // pkexec itself exits with 126 when the dialog is dismissed and 127 when authorization is not
    // obtained.
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
        return std::unexpected("no se concedieron los permisos para instalar");
    // An installer ended by a signal has no exit code and is shown as -1.
    return std::unexpected("el instalador terminó con el código " +
                           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
}

std::expected<std::string, std::string> DebInstaller::package_version(const std::filesystem::path& package) {
    std::string path = std::filesystem::absolute(package).string();
    std::vector<std::string> args = {"/usr/bin/dpkg-deb", "--field", path, "Version"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 places on standard
    // output stays open there.
    if (pipe2(out, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed next; left open, it would keep the read loop from ever
    // seeing end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (err != 0) {
        ::close(out[0]);
        return std::unexpected(std::string("no se pudo leer la versión del paquete: ") + std::strerror(err));
    }
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        // The size is tested before appending, so at most 4096 + 256 = 4352 bytes are gathered.
        if (n < 0 || text.size() > 4096) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // A clean exit with no text left after trimming counts as a failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        return std::unexpected(std::string("no se pudo leer la versión del paquete"));
    return text;
}

}  // namespace orlenta::updater
