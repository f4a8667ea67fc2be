#include <gtest/gtest.h>

#include <fstream>

#include "commands/registry.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

class ImportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        auto conn = db::open_database(dir.path() / "orlenta.db");
        ASSERT_TRUE(conn.has_value()) << conn.error().detail;
        **app.state().db.lock() = std::move(*conn);
        std::filesystem::create_directories(songs());
    }
    std::filesystem::path songs() { return dir.path() / "canciones"; }
    void write(const std::string& name, const std::string& text) { std::ofstream(songs() / name, std::ios::binary) << text; }
    static std::string path_args(const std::filesystem::path& path) {
        return R"({"path":)" + Json(path.string()).dump() + R"(,"onProgress":{"__channel":1}})";
    }
    testing::CallOutcome call(const char* command, const std::string& args) {
        return testing::call(table, app, command, args, channel);
    }

    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
    std::shared_ptr<testing::RecordingChannel> channel = std::make_shared<testing::RecordingChannel>();
};

TEST_F(ImportCommands, DetectsThenImportsWithProgressAndAReport) {
    write("Cristo vive.txt", "Coro\nCristo vive\n\nVerso\nResucitó");
    write("Vacía.rtf", R"({\rtf1 })");
    auto detected = call("detect_import", path_args(songs()));
    ASSERT_TRUE(detected.ok) << detected.text;
    EXPECT_EQ(detected.text, R"({"source":"easy_worship"})");

    auto imported = call("import_library", path_args(songs()));
    ASSERT_TRUE(imported.ok) << imported.text;
    EXPECT_EQ(imported.text, R"({"source":"easy_worship","total":2,"imported":1,"duplicates":0,)"
                             R"("failures":[{"title":"Vacía","reason":"la canción no contiene letra"}]})");
    EXPECT_EQ(channel->messages(), (std::vector<std::string>{R"({"done":2,"total":2})"}));
    auto found = call("search_songs", R"({"query":"resucito"})");
    ASSERT_TRUE(found.ok) << found.text;
    EXPECT_NE(found.text.find("Cristo vive"), std::string::npos) << found.text;

    auto again = call("import_library", path_args(songs()));
    ASSERT_TRUE(again.ok) << again.text;
    EXPECT_NE(again.text.find(R"("imported":0,"duplicates":1)"), std::string::npos) << again.text;
}

TEST_F(ImportCommands, FailuresAreTheImportErrorTexts) {
    auto unknown = call("detect_import", path_args(songs()));
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.text, "formato no reconocido: " + songs().string());
    auto old = call("import_library", path_args(songs() / "x.mb"));
    EXPECT_FALSE(old.ok);
    EXPECT_EQ(old.text, "formato no reconocido: EasyWorship 2009 (Paradox .MB): actualice a EW6+ o exporte a RTF");
    EXPECT_TRUE(channel->messages().empty());
    auto no_path = call("import_library", R"({"onProgress":{"__channel":1}})");
    EXPECT_FALSE(no_path.ok);
}

// The shared EasyWorship 6 and OpenLP libraries: every song of a second run is a duplicate, since
// each source id is the row's own id; reader failures come again.
TEST_F(ImportCommands, DatabaseLibrariesImportedTwice) {
    auto base = std::filesystem::path(ORLENTA_TESTDATA_DIR) / "peer-samples/songs";
    if (!std::filesystem::exists(base)) GTEST_SKIP() << "sample files absent";
    struct Case {
        std::filesystem::path path;
        std::string first, second;
    } cases[] = {
        {base / "easyworship/ew6/Databases/Data/Songs.db",
         R"({"source":"easy_worship","total":4,"imported":3,"duplicates":0,"failures":[{"title":"A Heart Like Thine","reason":"sin letra en SongWords.db"}]})",
         R"({"source":"easy_worship","total":4,"imported":0,"duplicates":3,"failures":[{"title":"A Heart Like Thine","reason":"sin letra en SongWords.db"}]})"},
        {base / "openlp/songs-2.4.6.sqlite", R"({"source":"open_lp","total":1,"imported":1,"duplicates":0,"failures":[]})",
         R"({"source":"open_lp","total":1,"imported":0,"duplicates":1,"failures":[]})"},
    };
    for (const auto& c : cases) {
        auto first = call("import_library", path_args(c.path));
        EXPECT_EQ(first.text, c.first);
        auto second = call("import_library", path_args(c.path));
        EXPECT_EQ(second.text, c.second);
    }
}

}  // namespace
}  // namespace orlenta
