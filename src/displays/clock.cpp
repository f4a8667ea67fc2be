/*
 * Supplies the process-wide monotonic clock and starts background work on detached threads.
 */
#include "displays/clock.hpp"

#include <thread>

#include "base/executor.hpp"
#include "base/fatal_signal.hpp"
#include "base/panic.hpp"

namespace orlenta::displays {
namespace {

class SteadyClock : public Clock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    bool sleep_until(TimePoint deadline) override {
        std::this_thread::sleep_until(deadline);
        return true;
    }
};

}  // namespace

Clock& steady_clock() {
    static SteadyClock clock;
    return clock;
}

void spawn_detached(std::function<void()> work) {
    // The work is moved into the thread and so outlives the caller's frame. Nobody can join it,
    // and its result cannot be collected.
    std::thread([work = std::move(work)] {
        log::ThreadSignalStack signal_stack;
        run_guarded(work, source_location_text());
    }).detach();
}

}  // namespace orlenta::displays
