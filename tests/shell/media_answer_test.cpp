/*
 * Checks the status, the byte span and the Content-Range text that answer_range derives from a
 * file size and an optional Range header, without a server or a file.
 */
#include "shell/media_answer.hpp"

#include <gtest/gtest.h>

namespace orlenta::shell {
namespace {

TEST(MediaAnswer, TheRangeHeaderPicksTheBytes) {
    struct Case {
        std::optional<std::string> header;
        std::uint64_t size;
        unsigned status;
        std::uint64_t first, count;
        std::string content_range;
    };
    // count includes both ends: 990 to 999 is 999 - 990 + 1 = 10 bytes. Content-Range is empty for
    // 200 and gives just the size for 416. An empty file is a normal 200 without a header, but
    // bytes=0- on it is 416, as there is no first byte to send.
    const Case cases[] = {
        {std::nullopt, 1000, 200, 0, 1000, ""},
        {"bytes=0-", 1000, 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=990-", 1000, 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=999-999", 1000, 206, 999, 1, "bytes 999-999/1000"},
        {"bytes=500-5000", 1000, 206, 500, 500, "bytes 500-999/1000"},
        {"bytes=-10", 1000, 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=-5000", 1000, 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=1000-", 1000, 416, 0, 0, "bytes */1000"},
        {"bytes=-0", 1000, 416, 0, 0, "bytes */1000"},
        {"bytes=0-", 0, 416, 0, 0, "bytes */0"},
        {std::nullopt, 0, 200, 0, 0, ""},
        // Anything but one plain range is answered with the whole file.
        {"bytes=5-2", 1000, 200, 0, 1000, ""},
        {"bytes=0-1,5-6", 1000, 200, 0, 1000, ""},
        {"items=0-1", 1000, 200, 0, 1000, ""},
    };
    for (const auto& c : cases) {
        auto answer = answer_range(c.header, c.size);
        std::string what = c.header.value_or("(none)") + " of " + std::to_string(c.size);
        EXPECT_EQ(answer.status, c.status) << what;
        EXPECT_EQ(answer.first, c.first) << what;
        EXPECT_EQ(answer.count, c.count) << what;
        EXPECT_EQ(answer.content_range, c.content_range) << what;
    }
}

}  // namespace
}  // namespace orlenta::shell
