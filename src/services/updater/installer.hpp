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
    // The version the package's own control data gives.
    virtual std::expected<std::string, std::string> package_version(const std::filesystem::path& package) = 0;
};

// pkexec apt-get install on the package file: no shell, the path is one argument, and never a
// downgrade. The version is read with dpkg-deb.
class DebInstaller : public Installer {
public:
    std::expected<void, std::string> install(const std::filesystem::path& package) override;
    std::expected<std::string, std::string> package_version(const std::filesystem::path& package) override;
    static std::vector<std::string> command_line(const std::filesystem::path& package);
};

}  // namespace orlenta::updater
