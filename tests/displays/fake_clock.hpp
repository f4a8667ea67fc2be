#pragma once
// A clock for the display code's waits: each wait moves virtual time to its deadline at once and
// runs the test's step; the clock stops a waiting loop after `steps` waits.
#include <functional>
#include <vector>

#include "displays/clock.hpp"

namespace orlenta::displays::testing {

class FakeClock : public Clock {
public:
    TimePoint now() override { return now_; }
    bool sleep_until(TimePoint deadline) override {
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now_));
        if (deadline > now_) now_ = deadline;
        if (steps == 0) return false;
        --steps;
        if (on_wake) on_wake(waits.size());
        return true;
    }
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - TimePoint{});
    }

    int steps = 1000;
    std::function<void(std::size_t wake)> on_wake;  // wake counts from 1
    std::vector<std::chrono::milliseconds> waits;

private:
    TimePoint now_{};
};

}  // namespace orlenta::displays::testing
