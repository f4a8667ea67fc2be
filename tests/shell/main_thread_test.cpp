/*
 * Exercises handing jobs from worker threads to the main thread, and the listing of monitors. The
 * test thread plays the main thread: it marks itself, starts a worker and then turns the GLib main
 * context by hand until the worker reports back. run_on_main waits for its job and tells whether
 * it ran to its end, while post_to_main leaves it to run later.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <gtk/gtk.h>

#include "shell/main_thread.hpp"
#include "shell/monitors.hpp"

namespace orlenta::shell {
namespace {

// Runs the default main context until `done` holds.
template <class Done>
void spin_until(Done done) {
    // FALSE keeps an iteration from blocking when nothing is ready, and the bound ends the loop if
    // done never holds.
    for (int i = 0; i < 100000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE);
}

TEST(MainThread, WorkersWaitForTheMainThreadAndJobsKeepTheirOrder) {
    mark_main_thread();
    const auto main_id = std::this_thread::get_id();
    std::atomic<bool> finished = false;
    std::thread::id ran_on;
    std::vector<int> order;
    std::thread worker([&] {
        // i is copied because the job runs later; order can be a reference, since the test waits
        // for the jobs before it ends.
        for (int i = 0; i < 50; ++i) post_to_main([&order, i] { order.push_back(i); });
        bool ran = run_on_main([&] { ran_on = std::this_thread::get_id(); });
        EXPECT_TRUE(ran);
        finished = true;
    });
    // Has to come before the join: the worker is waiting for a job that this thread must run.
    spin_until([&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(ran_on, main_id);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);

    // On the main thread itself the job runs at once.
    bool direct = false;
    // Queueing the job and waiting here would hang, as nobody would be left to run the loop.
    EXPECT_TRUE(run_on_main([&] { direct = true; }));
    EXPECT_TRUE(direct);
}

TEST(MainThread, AThrowingJobStillReleasesItsWaiter) {
    mark_main_thread();
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        EXPECT_FALSE(run_on_main([] { throw std::runtime_error("boom"); }));
        finished = true;
    });
    spin_until([&] { return finished.load(); });
    worker.join();
}

TEST(MainThread, AfterTheLoopEndsWorkersNoLongerWait) {
    // Runs in a child process, so stopping the calls does not reach the other tests. Exit code 0
    // stands for a job that was reported as not run.
    EXPECT_EXIT(
        {
            mark_main_thread();
            stop_main_calls();
            bool ran = true;
            std::thread([&] { ran = run_on_main([] {}); }).join();
            std::exit(ran ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Monitors, GdkListsTheDisplaysMonitorsInPhysicalPixels) {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    auto monitors = make_gdk_monitor_source()->list();
    ASSERT_FALSE(monitors.empty());
    int primaries = 0;
    for (const auto& m : monitors) {
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
        EXPECT_GE(m.scale_factor, 1.0);
        primaries += m.primary ? 1 : 0;
    }
    // None is accepted too, since a display may name no primary monitor.
    EXPECT_LE(primaries, 1);
    auto json = monitor_json(monitors[0]);
    EXPECT_TRUE(json.contains("size") && json.contains("position") && json.contains("scaleFactor"));
}

}  // namespace
}  // namespace orlenta::shell
