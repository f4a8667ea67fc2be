/*
 * Carries jobs from other threads to the thread that runs the GLib loop, as idle sources. A
 * blocking call posts a wrapper around its job, then sleeps on one condition variable shared by
 * all callers until its own job is done or the stop flag is set. The thread test compares with the
 * id stored by mark_main_thread, so that call comes first.
 */
#include "shell/main_thread.hpp"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <glib.h>

#include "base/executor.hpp"

namespace orlenta::shell {
namespace {

std::thread::id g_main_id;
std::mutex g_mutex;
std::condition_variable g_done;
bool g_stopped = false;

gboolean run_posted(gpointer data) {
    // Takes back ownership of the copy made in post_to_main, so it is freed after its single run.
    std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
    run_guarded(*job, "src/shell/main_thread.cpp");
    return G_SOURCE_REMOVE;
}

}  // namespace

void mark_main_thread() { g_main_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == g_main_id; }

void post_to_main(std::function<void()> job) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(job)), nullptr);
}

bool run_on_main(const std::function<void()>& job) {
    // Waiting here would block the very thread that has to run the queued job.
    if (on_main_thread()) {
        job();
        return true;
    }
    struct State {
        bool done = false;
        bool ran = false;
    };
    // Shared, because a stop can release the waiter while the queued wrapper still holds the
    // state.
    auto state = std::make_shared<State>();
    {
        std::lock_guard lock(g_mutex);
        if (g_stopped) return false;
    }
    post_to_main([state, &job] {
        // Wakes the waiter however the job ends, a throw included.
        struct Finish {
            State& state;
            ~Finish() {
                std::lock_guard lock(g_mutex);
                state.done = true;
                g_done.notify_all();
            }
        } finish{*state};
        {
            // After a stop the caller may have returned, and job, held by reference, may be gone.
            std::lock_guard lock(g_mutex);
            if (g_stopped) return;
        }
        job();
        state->ran = true;
    });
    std::unique_lock lock(g_mutex);
    g_done.wait(lock, [&] { return state->done || g_stopped; });
    return state->ran;
}

void stop_main_calls() {
    std::lock_guard lock(g_mutex);
    g_stopped = true;
    g_done.notify_all();
}

}  // namespace orlenta::shell
