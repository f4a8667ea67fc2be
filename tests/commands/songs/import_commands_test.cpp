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

}  // namespace
}  // namespace orlenta
