/*
 * Checks how a JSON list request becomes a SongQuery, without a database: one group of accepted
 * values with their defaults, and a table of refusals whose exact messages are compared.
 */
#include <gtest/gtest.h>

#include "commands/songs/song_commands.hpp"

namespace orlenta {
namespace {

TEST(SongQueryJson, ReadsTheListRequest) {
    auto read = [](const char* text) { return RecordReader<SongQuery>::read(Json::parse(text)); };
    // A null text or offset is accepted like an absent one, unknown members are skipped, and a
    // missing sort means by title.
    auto q = read(R"({"text":null,"tag":"x","limit":5,"offset":null,"other":[1]})");
    EXPECT_EQ(q.tag, "x");
    EXPECT_EQ(q.limit, 5u);
    EXPECT_EQ(q.sort, SongSort::Title);
    EXPECT_EQ(read(R"({"sort":"recent"})").sort, SongSort::Recent);
    // Unlike text, sort may not be null. 4294967296 is one more than 32 unsigned bits can hold.
    struct Bad {
        const char* json;
        const char* message;
    } bad[] = {
        {R"({"sort":"newest"})", "unknown variant `newest`, expected one of `relevance`, `title`, `recent`, `author`"},
        {R"({"sort":null})", "invalid type: null, expected a song sort"},
        {R"({"limit":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"limit":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"offset":1.5})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"text":3})", "invalid type: integer `3`, expected a string"},
        {R"([])", "invalid type: sequence, expected struct SongQuery"},
    };
    for (const auto& b : bad) {
        try {
            read(b.json);
            // Reached only when read() did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << b.json;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
}

}  // namespace
}  // namespace orlenta
