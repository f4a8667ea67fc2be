#include "services/updater/installer.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace orlenta::updater {

std::vector<std::string> DebInstaller::command_line(const std::filesystem::path& package) {
    // apt-get takes a local package only by a path containing "/"; an absolute one always does.
    return {"/usr/bin/pkexec", "/usr/bin/apt-get", "install", "-y", "--allow-downgrades",
            std::filesystem::absolute(package).string()};
}

std::expected<void, std::string> DebInstaller::install(const std::filesystem::path& package) {
    auto args = command_line(package);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (int err = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ); err != 0)
        return std::unexpected(std::string("no se pudo iniciar el instalador: ") + std::strerror(err));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected("no se pudo esperar al instalador");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
        return std::unexpected("no se concedieron los permisos para instalar");
    return std::unexpected("el instalador terminó con el código " +
                           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
}

}  // namespace orlenta::updater
