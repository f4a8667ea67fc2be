/*
 * Runs posted jobs on a fixed set of threads sharing one queue under one mutex. Each worker takes
 * the oldest job and runs it through run_guarded, so a job that throws is logged and the worker
 * carries on.
 */
#include "base/executor.hpp"

#include <exception>

#include "base/fatal_signal.hpp"
#include "base/panic.hpp"

namespace orlenta {

Executor::Executor(std::size_t threads) {
    if (threads == 0) threads = 1;
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] {
            log::ThreadSignalStack signal_stack;
            work();
        });
}

Executor::~Executor() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a worker about to sleep cannot miss the wake-up.
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

void Executor::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void Executor::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // An empty queue here means stopping_ is set, so queued jobs are drained before a
            // worker leaves.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        run_guarded(job, source_location_text());
    }
}

bool run_guarded(const std::function<void()>& job, std::string_view location, std::optional<std::string>* what) {
    std::optional<std::string> payload;
    try {
        job();
        return true;
    } catch (const std::exception& e) {
        payload = e.what();
    } catch (...) {
    }
    log_panic(location, payload);
    if (what) *what = std::move(payload);
    return false;
}

}  // namespace orlenta
