/*
 * Makes callers wait on a shared count of bytes: reserve adds to it under the mutex, and the
 * destructor of the returned Hold subtracts through release.
 */
#include "services/decode_budget.hpp"

#include <algorithm>

#include "services/media_image.hpp"

namespace orlenta::media_files {

DecodeBudget::Hold DecodeBudget::reserve(std::uint64_t bytes) {
    bytes = std::min(bytes, total_);
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return in_flight_ + bytes <= total_; });
    in_flight_ += bytes;
    return Hold(this, bytes);
}

std::uint64_t DecodeBudget::in_flight() const {
    std::lock_guard lock(mutex_);
    return in_flight_;
}

void DecodeBudget::release(std::uint64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        in_flight_ -= bytes;
    }
    // Wakes all waiters, since their requests differ in size and the freed bytes may suit one and
    // not another.
    freed_.notify_all();
}

DecodeBudget& decode_budget() {
    static DecodeBudget budget(kDecodeMemoryLimit);
    return budget;
}

}  // namespace orlenta::media_files
