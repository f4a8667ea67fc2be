/*
 * Formats the progress of a long command as JSON and sends it over the call's channel, with the
 * send's result either returned or dropped.
 */
#include "core/progress.hpp"

namespace orlenta {

std::string progress_json(Progress progress) {
    return "{\"done\":" + std::to_string(progress.done) + ",\"total\":" + std::to_string(progress.total) + "}";
}

bool send_progress(Channel& channel, std::uint64_t done, std::uint64_t total) {
    return channel.send(progress_json({done, total}));
}

void report_progress(Channel& channel, std::uint64_t done, std::uint64_t total) {
    (void)send_progress(channel, done, total);
}

}  // namespace orlenta
