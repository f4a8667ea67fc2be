#pragma once
// A second mount of a folder, as a user makes with `mount --bind`, seen by the calling thread
// only: the thread first takes a private mount namespace of its own, so a test that dies leaves
// nothing mounted on the machine.
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <memory>

namespace orlenta::testing {

class BindMount {
public:
    // None when the system does not let this process mount (no privilege): the test skips.
    static std::unique_ptr<BindMount> make(const std::filesystem::path& source, const std::filesystem::path& place) {
        if (::unshare(CLONE_NEWNS) != 0) return nullptr;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return nullptr;
        std::filesystem::create_directories(place);
        if (::mount(source.c_str(), place.c_str(), nullptr, MS_BIND, nullptr) != 0) return nullptr;
        return std::unique_ptr<BindMount>(new BindMount(place));
    }
    ~BindMount() { ::umount2(place_.c_str(), MNT_DETACH); }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

private:
    explicit BindMount(std::filesystem::path place) : place_(std::move(place)) {}
    std::filesystem::path place_;
};

}  // namespace orlenta::testing
