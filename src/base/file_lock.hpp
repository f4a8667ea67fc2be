#pragma once
// An exclusive lock on a file, held until the object goes away (or the process ends). It keeps
// two copies of the program off one library folder.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace orlenta {

class FileLock {
public:
    enum class Failure {
        Busy,         // another holder has it
        NotOwnFile,   // the name is taken by a link, a folder, a device or another user's file
        Unsupported,  // the file system takes no locks (a network folder without a lock service)
        Error,        // the file cannot be opened or created
    };
    struct Refusal {
        Failure kind;
        std::string detail;  // what the name is for NotOwnFile (Spanish), else the system's text
    };

    // Takes the lock, trying again for up to `wait` while another holder has it (a program that
    // relaunches itself ends just after starting its new copy). The file is created when missing;
    // a link is never followed.
    static std::expected<FileLock, Refusal> acquire(const std::filesystem::path& file,
                                                    std::chrono::milliseconds wait);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace orlenta
