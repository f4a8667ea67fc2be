/*
 * Checks that a page can tell results from errors by the leading mark alone, whatever text an
 * error carries.
 */
#include <gtest/gtest.h>

#include "shell/reply_text.hpp"

namespace orlenta::shell {
namespace {

using namespace std::string_literals;

TEST(ReplyText, ResultsAreMarkedAndErrorsNeverLookLikeOne) {
    EXPECT_EQ(value_reply_text(R"({"a":1})"), "\x01value:{\"a\":1}");
    // A NUL or \x01 is spelled out as visible text, so an error that imitates the mark loses it.
    // The s suffix keeps the bytes after the NUL.
    struct Case {
        std::string error;
        std::string sent;
    } cases[] = {
        {"la base de datos aún no está lista", "la base de datos aún no está lista"},
        {"a\0b"s, "a\\u{0}b"},
        {"\x01value:{}", "\\u{1}value:{}"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string sent = error_reply_text(c.error);
        EXPECT_EQ(sent, c.sent);
        EXPECT_FALSE(sent.starts_with(kReplyValueMark)) << sent;
        EXPECT_EQ(sent.find('\0'), std::string::npos);
    }
}

}  // namespace
}  // namespace orlenta::shell
