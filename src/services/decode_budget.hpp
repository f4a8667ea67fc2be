#pragma once
// The image memory that decodes on several threads may hold at once. Each decode reserves what
// it will hold before it starts and waits while the others leave too little, so peak memory
// follows the budget, not the number of cores.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orlenta::media_files {

class DecodeBudget {
public:
    explicit DecodeBudget(std::uint64_t bytes) : total_(bytes) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Gives its bytes back when it goes.
    class Hold {
    public:
        Hold(Hold&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;
        ~Hold() {
            if (budget_) budget_->release(bytes_);
        }

    private:
        friend class DecodeBudget;
        Hold(DecodeBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        DecodeBudget* budget_;
        std::uint64_t bytes_;
    };

    // Waits until the bytes fit beside what is held. A request above the whole budget takes the
    // whole budget, so it runs alone instead of never.
    Hold reserve(std::uint64_t bytes);
    std::uint64_t in_flight() const;

private:
    void release(std::uint64_t bytes);

    const std::uint64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::uint64_t in_flight_ = 0;
};

// The process's budget for thumbnails: the memory cap of one decode.
DecodeBudget& decode_budget();

}  // namespace orlenta::media_files
