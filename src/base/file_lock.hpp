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
    enum class Failure { Busy, Error };
    struct Refusal {
        Failure kind;
        std::string detail;  // the system's text for Error
    };

    // Takes the lock, trying again for up to `wait` while another holder has it (a program that
    // relaunches itself ends just after starting its new copy). The file is created when missing.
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
