#pragma once
// Hops between the worker threads and the GTK main thread. The main thread never waits for
// another thread; other threads may wait for the main thread until the loop has ended.
#include <functional>

namespace orlenta::shell {

// Called once by the main thread before the loop starts.
void mark_main_thread();
bool on_main_thread();

// Queues a job behind everything already queued, from any thread.
void post_to_main(std::function<void()> job);

// Runs the job on the main thread and waits for it. False when it did not run because the
// loop has ended (then nothing ran).
bool run_on_main(const std::function<void()>& job);

// From here on run_on_main no longer waits: the loop is over.
void stop_main_calls();

}  // namespace orlenta::shell
