/*
 * Tests the media library commands with real files: sources are written to an `in` folder,
 * imported, and looked for afterwards in the app's `media` folder and its `thumbs` subfolder. An
 * import reports per file, so one bad path doesn't fail the call, whereas editing or deleting a
 * missing item does. The tests compare the replies with the number of files on disk, because a row
 * and its files must appear and disappear together. SetUp has to open the database first, and one
 * test empties that slot again.
 */
#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "db/database.hpp"
#include "services/media_fixtures.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

using namespace media_testing;
using testing::call;

class MediaCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The data folder must exist before the database file can be created in it. The `media`
        // folder is deliberately not made here, since a test checks that it stays absent.
        fs::create_directories(app.data_dir());
        fs::create_directories(in());
        auto conn = db::open_database(app.data_dir() / "orlenta.db");
        ASSERT_TRUE(conn) << display_app_error(conn.error());
        **app.state().db.lock() = std::move(*conn);
    }

    fs::path in() { return dir.path() / "in"; }
    fs::path media() { return app.data_dir() / "media"; }

    Json ok(const std::string& command, const std::string& args = "{}",
            std::shared_ptr<testing::RecordingChannel> channel = nullptr) {
        auto out = call(table, app, command, args, channel);
        EXPECT_TRUE(out.ok) << command << ": " << out.text;
        // Failure text isn't JSON, so it is not parsed. Commands that answer nothing reply `null`,
        // which parses to a null value.
        return out.ok ? Json::parse(out.text) : Json();
    }
    std::string refused(const std::string& command, const std::string& args) {
        auto out = call(table, app, command, args);
        EXPECT_FALSE(out.ok) << command << " answered " << out.text;
        return out.text;
    }
    // `folder` is pasted in as JSON text: "null" for no folder, or a number such as "1". The
    // default channel is evaluated per call, so imports don't share progress messages.
    Json import(const std::vector<fs::path>& paths, const std::string& folder = "null",
                std::shared_ptr<testing::RecordingChannel> channel = std::make_shared<testing::RecordingChannel>()) {
        Json list = Json::array();
        for (const auto& p : paths) list.push_back(p.string());
        return ok("import_media", R"({"paths":)" + list.dump() + R"(,"folderId":)" + folder + R"(,"onProgress":{"__channel":1}})",
                  channel);
    }

    // Must come before `app`, which takes its path, and is therefore destroyed after it.
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

TEST_F(MediaCommands, ImportReportsEachFileInOrder) {
    write_pixbuf(in() / "uno.png", "png", 64, 36);
    write_bytes(in() / "nota.txt", "x");
    write_bytes(in() / "clip.mp4", "video");
    auto channel = std::make_shared<testing::RecordingChannel>();
    // Five paths, three outcomes: `uno.png` and `clip.mp4` are added, the second `uno.png` is a
    // duplicate, and `nota.txt` and the missing `falta.png` fail. Progress counts them all, so it
    // reaches 5 of 5 with two items added.
    auto report = import({in() / "uno.png", in() / "nota.txt", in() / "clip.mp4", in() / "uno.png", in() / "falta.png"},
                         "null", channel);
    EXPECT_EQ(channel->messages(), (std::vector<std::string>{R"({"done":1,"total":5})", R"({"done":2,"total":5})",
                                                             R"({"done":3,"total":5})", R"({"done":4,"total":5})",
                                                             R"({"done":5,"total":5})"}));
    ASSERT_EQ(report["added"].size(), 2u);
    EXPECT_EQ(report["added"][0]["name"], "uno");
    EXPECT_EQ(report["added"][0]["width"], 64);
    EXPECT_EQ(report["added"][0]["tags"], Json::array());
    EXPECT_EQ(report["added"][1]["kind"], "video");
    EXPECT_EQ(report["added"][1]["thumbPath"], nullptr);
    ASSERT_EQ(report["duplicates"].size(), 1u);
    EXPECT_EQ(report["duplicates"][0]["id"], report["added"][0]["id"]);
    ASSERT_EQ(report["failed"].size(), 2u);
    EXPECT_EQ(report["failed"][0]["name"], "nota.txt");
    EXPECT_EQ(report["failed"][0]["reason"],
              "Tipo de archivo no admitido (imágenes png, jpg, webp, gif, bmp; videos mp4, webm, mov, m4v)");
    EXPECT_TRUE(report["failed"][1]["reason"].get<std::string>().starts_with("error de archivo: "));
    // Two files for the two added items. The duplicate was not copied again, and only the image
    // has a thumbnail.
    EXPECT_EQ(files_in(media()), 2u);
    EXPECT_EQ(files_in(media() / "thumbs"), 1u);
    EXPECT_EQ(ok("list_media").size(), 2u);

    // A NUL byte would cut the path short and name another file.
    write_bytes(in() / "secreto", "s");
    // The NUL is built separately because a string literal would end at it. The name ends in .mp4
    // and so looks like an admitted type, while the part before the NUL names the existing file
    // `secreto`.
    Json cut = Json::array({(in() / "secreto").string() + std::string(1, '\0') + ".mp4"});
    auto refused_cut = ok("import_media", R"({"paths":)" + cut.dump() + R"(,"folderId":null,"onProgress":{"__channel":1}})",
                          std::make_shared<testing::RecordingChannel>());
    EXPECT_EQ(refused_cut["failed"][0]["reason"], "error de archivo: la ruta contiene un carácter nulo");

    auto empty = std::make_shared<testing::RecordingChannel>();
    EXPECT_EQ(compact(import({}, "null", empty)), R"({"added":[],"duplicates":[],"failed":[]})");
    // An empty list succeeds with an empty report and sends no progress, not even 0 of 0.
    EXPECT_TRUE(empty->messages().empty());
}

TEST_F(MediaCommands, ImportIntoFolders) {
    auto folder = ok("create_media_folder", R"({"name":" Fondos "})");
    EXPECT_EQ(compact(folder), R"({"id":1,"name":"Fondos","count":0})");
    write_pixbuf(in() / "a.png", "png", 10, 10);
    write_pixbuf(in() / "b.png", "png", 12, 10);
    auto first = import({in() / "a.png"}, "1");
    EXPECT_EQ(first["added"][0]["folderId"], 1);
    // A folder that does not exist: new files fail and leave nothing, known ones are duplicates.
    auto second = import({in() / "a.png", in() / "b.png"}, "99");
    // The known file stays in folder 1: importing it again does not move it to the folder asked
    // for.
    EXPECT_EQ(second["duplicates"][0]["folderId"], 1);
    ASSERT_EQ(second["failed"].size(), 1u);
    EXPECT_EQ(second["failed"][0]["reason"], "error de base de datos: FOREIGN KEY constraint failed");
    // Still one file and one thumbnail, those of `a.png`. The row for `b.png` broke the foreign
    // key, and nothing copied for it may remain.
    EXPECT_EQ(files_in(media()), 1u);
    EXPECT_EQ(files_in(media() / "thumbs"), 1u);
}

TEST_F(MediaCommands, ImportWithoutDatabaseCopiesNothing) {
    (**app.state().db.lock()).reset();
    write_pixbuf(in() / "a.png", "png", 10, 10);
    // The call itself succeeds; the missing database is reported as the reason for the file.
    auto report = import({in() / "a.png"});
    EXPECT_EQ(report["failed"][0]["reason"], "la base de datos aún no está lista");
    EXPECT_FALSE(fs::exists(media()));
}

TEST_F(MediaCommands, EditUseAndDelete) {
    write_pixbuf(in() / "a.png", "png", 10, 10);
    auto added = import({in() / "a.png"})["added"][0];
    auto id = std::to_string(added["id"].get<std::int64_t>());
    ok("create_media_folder", R"({"name":"Navidad"})");
    // Tags are trimmed, compared without regard to case and sorted: " a" falls together with the
    // earlier "A", which keeps its spelling, so three entries become A and b.
    auto updated = ok("update_media", R"({"id":)" + id + R"(,"change":{"name":" Fondo ","folderId":1,"tags":["b","A"," a"]}})");
    EXPECT_EQ(updated["name"], "Fondo");
    EXPECT_EQ(updated["tags"], Json::parse(R"(["A","b"])"));
    EXPECT_EQ(compact(ok("list_media_tags")), R"([{"tag":"A","media":1},{"tag":"b","media":1}])");
    EXPECT_EQ(compact(ok("list_media_folders")), R"([{"id":1,"name":"Navidad","count":1}])");
    // An absent, null or empty query lists everything. "navidad" appears in neither the name nor
    // the tags, so the match comes from the folder's name, ignoring case; the unknown key `other`
    // is ignored.
    for (const char* query : {"", R"("query":null)", R"("query":{})", R"("query":{"text":"navidad","other":1})"})
        EXPECT_EQ(ok("list_media", std::string("{") + query + "}").size(), 1u) << query;
    EXPECT_EQ(compact(ok("media_usage", R"({"id":)" + id + "}")), R"({"services":[],"themes":[]})");

    EXPECT_EQ(ok("delete_media", R"({"id":)" + id + "}"), nullptr);
    EXPECT_EQ(files_in(media()), 0u);
    EXPECT_EQ(files_in(media() / "thumbs"), 0u);
    // The row is gone after the first deletion, so a second one is an error and not a silent
    // success.
    EXPECT_EQ(refused("delete_media", R"({"id":)" + id + "}"), "El medio no existe");
    EXPECT_EQ(refused("update_media", R"({"id":)" + id + R"(,"change":{"name":"x","tags":[]}})"), "El medio no existe");
}

TEST_F(MediaCommands, DeleteLeavesFilesOutsideTheStore) {
    write_bytes(in() / "ajeno.png", "mio");
    {
        // The inner block releases the guard before `delete_media` runs, which needs the same
        // database.
        auto guard = app.state().db.lock();
        // `?1` stands twice, so one bind sets both path and thumbnail path to the outside file. As
        // the first row of a new table it gets id 1.
        auto stmt = (**guard)->prepare("INSERT INTO media (kind, name, path, thumb_path) VALUES ('image', 'x', ?1, ?1)");
        ASSERT_TRUE(stmt);
        ASSERT_TRUE(stmt->bind(1, (in() / "ajeno.png").string()).run());
    }
    EXPECT_EQ(ok("delete_media", R"({"id":1})"), nullptr);
    // The row is deleted, but a file outside the `media` folder is not the library's to remove.
    EXPECT_TRUE(fs::exists(in() / "ajeno.png"));
    EXPECT_EQ(ok("list_media").size(), 0u);
}

TEST_F(MediaCommands, MalformedArgumentsAreRefused) {
    struct Case {
        const char* command;
        const char* args;
        const char* key;
    } cases[] = {
        {"list_media", R"({"query":"x"})", "query"},
        {"list_media", R"({"query":{"folderId":"3"}})", "query"},
        {"list_media", R"({"query":{"folderId":1.5}})", "query"},
        {"list_media", R"({"query":{"unfiled":null}})", "query"},
        {"update_media", R"({"id":1,"change":{"name":null,"tags":[]}})", "change"},
        {"update_media", R"({"id":1,"change":{"name":"x"}})", "change"},
        {"update_media", R"({"id":1})", "change"},
        {"import_media", R"({"paths":"a","onProgress":{"__channel":1}})", "paths"},
        {"create_media_folder", R"({"name":5})", "name"},
    };
    for (const auto& c : cases) {
        auto text = refused(c.command, c.args);
        // Compares only the argument's name in backquotes, so the rest of the message may be
        // reworded. A fault inside `query` or `change` is reported under that outer name.
        EXPECT_NE(text.find(std::string("`") + c.key + "`"), std::string::npos) << c.command << " " << c.args << ": " << text;
    }
}

}  // namespace
}  // namespace orlenta
