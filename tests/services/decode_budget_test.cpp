#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "services/decode_budget.hpp"

namespace orlenta::media_files {
namespace {

TEST(DecodeBudget, ADecodeWaitsWhileTheOthersLeaveTooLittle) {
    DecodeBudget budget(1000);
    std::atomic<bool> second_started{false};
    std::optional<DecodeBudget::Hold> first(budget.reserve(600));
    std::thread second([&] {
        auto hold = budget.reserve(600);
        second_started = true;
        EXPECT_LE(budget.in_flight(), 1000u);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second_started);
    {
        auto small = budget.reserve(400);  // what is left still serves a small one
        EXPECT_EQ(budget.in_flight(), 1000u);
    }
    first.reset();
    second.join();
    EXPECT_TRUE(second_started);
    EXPECT_EQ(budget.in_flight(), 0u);
    // More than the whole budget runs alone rather than never.
    {
        auto alone = budget.reserve(5000);
        EXPECT_EQ(budget.in_flight(), 1000u);
    }
    EXPECT_EQ(budget.in_flight(), 0u);
}

}  // namespace
}  // namespace orlenta::media_files
