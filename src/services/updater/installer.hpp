#pragma once
// Installs a verified package. The Debian installer asks for privileges through pkexec.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace orlenta::updater {

class Installer {
public:
    virtual ~Installer() = default;
    // Blocks until the installer has finished.
    virtual std::expected<void, std::string> install(const std::filesystem::path& package) = 0;
};

// pkexec apt-get install on the package file: no shell, the path is one argument.
class DebInstaller : public Installer {
public:
    std::expected<void, std::string> install(const std::filesystem::path& package) override;
    static std::vector<std::string> command_line(const std::filesystem::path& package);
};

}  // namespace orlenta::updater
