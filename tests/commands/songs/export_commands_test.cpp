/*
 * Exports songs as OpenLyrics files through the command table and checks the answer, the progress
 * messages and the files written. SetUp fills the library with 60 songs, and call builds the
 * arguments around an optional ids member, with one channel recording the messages of the whole
 * test.
 */
#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "db/database.hpp"
#include "db/song_repo.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

class ExportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        auto conn = db::open_database(dir.path() / "orlenta.db");
        ASSERT_TRUE(conn.has_value()) << conn.error().detail;
        // The guard is held while the songs are inserted and released when SetUp returns, before a
        // command needs the connection.
        auto guard = app.state().db.lock();
        **guard = std::move(*conn);
        // 60 gives two full steps of 25 and a remainder, so the closing progress message is tested
        // too.
        for (int i = 0; i < 60; ++i) {
            NewSong song;
            song.title = "Canción " + std::to_string(i);
            song.blocks = {{BlockKind::Verse, 1, {"Letra"}}};
            ASSERT_TRUE(song_repo::insert_song(***guard, song).has_value());
        }
    }
    // ids_member is either empty or a complete member with its trailing comma, since dir follows
    // directly.
    testing::CallOutcome call(const std::string& ids_member) {
        auto args = "{" + ids_member + R"("dir":)" + Json(out().string()).dump() + R"(,"onProgress":{"__channel":1}})";
        return testing::call(table, app, "export_songs_openlyrics", args, channel);
    }
    std::filesystem::path out() { return dir.path() / "exportadas"; }

    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
    std::shared_ptr<testing::RecordingChannel> channel = std::make_shared<testing::RecordingChannel>();
};

TEST_F(ExportCommands, WholeLibraryWithProgressEveryTwentyFive) {
    auto result = call("");
    ASSERT_TRUE(result.ok) << result.text;
    EXPECT_EQ(result.text, R"({"exported":60,"failed":[],"dir":)" + Json(out().string()).dump() + "}");
    EXPECT_EQ(channel->messages(), (std::vector<std::string>{R"({"done":25,"total":60})", R"({"done":50,"total":60})",
                                                             R"({"done":60,"total":60})"}));
    EXPECT_TRUE(std::filesystem::exists(out() / "Canción 59.xml"));
}

TEST_F(ExportCommands, ChosenIdsAndEmptyLists) {
    // The unknown id is listed under failed by its number, and the other song is still exported.
    auto one = call(R"("ids":[1,424242],)");
    ASSERT_TRUE(one.ok) << one.text;
    EXPECT_NE(one.text.find(R"("exported":1,"failed":["#424242: )"), std::string::npos) << one.text;
    // The channel still holds the messages of the first call, so only the difference counts. An
    // empty list exports nothing and reports no progress, while null, like a missing member, means
    // the whole library.
    auto before = channel->messages().size();
    auto none = call(R"("ids":[],)");
    ASSERT_TRUE(none.ok) << none.text;
    EXPECT_EQ(none.text, R"({"exported":0,"failed":[],"dir":)" + Json(out().string()).dump() + "}");
    EXPECT_EQ(channel->messages().size(), before);
    auto null_ids = call(R"("ids":null,)");
    ASSERT_TRUE(null_ids.ok) << null_ids.text;
    EXPECT_NE(null_ids.text.find(R"("exported":60)"), std::string::npos);
}

}  // namespace
}  // namespace orlenta
