/*
 * Checks how the JSON text of a page message is read into a command name, its arguments and the
 * names of repeated arguments. read_page_message also takes the expected token, and a refusal
 * comes back as an error text instead of a message. The tests feed it good, ambiguous and
 * oversized envelopes, then hand an odd command name on to command_not_found.
 */
#include <gtest/gtest.h>

#include "core/dispatcher.hpp"
#include "core/page_message.hpp"

namespace orlenta {
namespace {

// Depth 2 gives [[]]. The brackets balance, so nesting is the one thing a reader can object to.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(PageMessage, ReadsTheEnvelopeAndHandsOverItsArguments) {
    auto message = read_page_message(R"({"token":"t","cmd":"get_song","args":{"id":5,"x":[1,{"y":2}]}})", "t");
    ASSERT_TRUE(message) << message.error();
    EXPECT_EQ(message->command, "get_song");
    EXPECT_EQ(message->args, Json::parse(R"({"id":5,"x":[1,{"y":2}]})"));
    EXPECT_TRUE(message->duplicated.empty());

    auto no_args = read_page_message(R"({"token":"t","cmd":"count_songs"})", "t");
    ASSERT_TRUE(no_args);
    EXPECT_EQ(no_args->args, Json::object());
}

// A repeated envelope field is refused even when its last value would pass, as where the right
// token follows a wrong one. Those errors name the field; a wrong token, a numeric command and an
// array share one bare text.
TEST(PageMessage, RefusesWhatCouldBeReadTwoWays) {
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"token":"t","cmd":"delete_song","cmd":"count_songs"})", "invalid message: duplicate field `cmd`"},
        {R"({"token":"x","token":"t","cmd":"count_songs"})", "invalid message: duplicate field `token`"},
        {R"({"token":"t","cmd":"c","args":{},"args":{"id":1}})", "invalid message: duplicate field `args`"},
        {R"({"token":"wrong","cmd":"count_songs"})", "invalid message"},
        {R"({"token":"t","cmd":5})", "invalid message"},
        {R"(["token","t"])", "invalid message"},
    };
    for (const auto& c : cases) {
        auto message = read_page_message(c.text, "t");
        ASSERT_FALSE(message) << c.text;
        EXPECT_EQ(message.error(), c.error) << c.text;
    }

    // Inside the arguments a repeated member is noted, so the command refuses that argument.
    auto inner = read_page_message(R"({"token":"t","cmd":"c","args":{"id":1,"id":2,"song":{"a":[{"b":1,"b":2}]},"ok":{}}})", "t");
    ASSERT_TRUE(inner) << inner.error();
    // Repeats are noted under the name of the outermost argument: b repeats inside song's array,
    // so song is listed.
    EXPECT_EQ(inner->duplicated, (std::set<std::string>{"id", "song"}));
}

TEST(PageMessage, RefusesDeepAndHugeMessagesBeforeBuildingThem) {
    std::string deep = R"({"token":"t","cmd":"count_songs","args":{"x":)" + nested(100000) + "}}";
    auto message = read_page_message(deep, "t");
    ASSERT_FALSE(message);
    EXPECT_EQ(message.error(), "invalid message: recursion limit exceeded");

    // The envelope and the arguments object count: 126 more levels still fit.
    auto deepest = read_page_message(R"({"token":"t","cmd":"c","args":{"x":)" + nested(126) + "}}", "t");
    // One level for the envelope, one for args and 126 brackets make 128; 127 brackets make 129
    // and fail.
    EXPECT_TRUE(deepest);
    EXPECT_FALSE(read_page_message(R"({"token":"t","cmd":"c","args":{"x":)" + nested(127) + "}}", "t"));

    // The value alone fills kMaxJsonBytes, so the keys and braces around it push the text over the
    // limit.
    std::string huge = R"({"token":"t","cmd":"c","args":{"x":")" + std::string(kMaxJsonBytes, 'a') + "\"}}";
    auto too_big = read_page_message(huge, "t");
    ASSERT_FALSE(too_big);
    EXPECT_TRUE(too_big.error().starts_with("invalid message: document too large: ")) << too_big.error();
}

TEST(PageMessage, UnknownNamesKeepEveryCharacterInTheErrorText) {
    auto message = read_page_message("{\"token\":\"t\",\"cmd\":\"count_songs\\u0000evil\"}", "t");
    ASSERT_TRUE(message);
    // 11 characters of count_songs, one NUL and 4 of evil make 16; a name cut at the NUL would
    // read as count_songs.
    EXPECT_EQ(message->command.size(), 16u);
    EXPECT_EQ(command_not_found(message->command), "Command count_songs\\u{0}evil not found");
    EXPECT_EQ(command_not_found("a\nb\x7f"), "Command a\\nb\\u{7f} not found");
}

}  // namespace
}  // namespace orlenta
