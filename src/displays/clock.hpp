#pragma once
// The waits of the display code on the monotonic clock. Tests pass a clock of their own.
#include <chrono>
#include <functional>

namespace orlenta::displays {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    // Returns once the deadline has passed. False asks a waiting loop to end; the program's
    // clock never does.
    virtual bool sleep_until(TimePoint deadline) = 0;
};

Clock& steady_clock();

// Starts work off the caller's thread and returns at once.
using Spawn = std::function<void(std::function<void()>)>;
void spawn_detached(std::function<void()> work);

}  // namespace orlenta::displays
