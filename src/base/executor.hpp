#pragma once
// The command thread (one job at a time, in arrival order) and the task pool.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orlenta {

class Executor {
public:
    using Job = std::function<void()>;
    // threads == 1 gives a serial executor.
    explicit Executor(std::size_t threads);
    ~Executor();  // finishes queued jobs, then joins
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    void post(Job job);

private:
    void work();
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Runs a job and turns an escaping exception into a logged panic record. False when the job did
// not complete; `what` then gets the exception's text, when it has one.
bool run_guarded(const std::function<void()>& job, std::string_view location,
                 std::optional<std::string>* what = nullptr);

}  // namespace orlenta
