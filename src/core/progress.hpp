#pragma once
// Progress messages of long commands: {"done":n,"total":m} over the call's channel.
#include <cstdint>
#include <string>

#include "core/dispatcher.hpp"

namespace orlenta {

struct Progress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

std::string progress_json(Progress progress);

// False when the channel could not take the message.
bool send_progress(Channel& channel, std::uint64_t done, std::uint64_t total);

// A failed send never stops the work: the error is dropped.
void report_progress(Channel& channel, std::uint64_t done, std::uint64_t total);

}  // namespace orlenta
