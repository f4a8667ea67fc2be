/*
 * Checks the church profile commands from the stored setting to the logo file on disk. The profile
 * is one JSON value under `church_profile` in `app_settings`, while the logo lies in the `church`
 * folder and is named by that value, so the tests look at both places. Replies are compared with
 * direct SQL and with the files present. Some tests write the setting themselves to create states
 * that the commands would refuse, then see how reading and the next store deal with them.
 */
#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "db/migrations.hpp"
#include "db/schema_fixture.hpp"
#include "support/fake_app.hpp"
#include "support/image_fixtures.hpp"

namespace orlenta {
namespace {

namespace fs = std::filesystem;
using testing::call;

// A valid profile that covers colours of three, four and six hex digits. Tests edit it by
// searching for exact pieces such as `"size":20`; if the spelling here changes, `find` returns
// npos and `replace` throws.
constexpr const char* kProfile =
    R"({"name":"Iglesia Central","logo":null,"colors":{"primary":"#abc","secondary":"#ABCD","panel":"#a1b2c3"},)"
    R"("logoDisplay":{"position":"top_left","size":20,"opacity":50,"margin":0}})";

class ChurchCommands : public ::testing::Test {
protected:
    // A memory database starts without tables, so the migrations have to run before the connection
    // is handed to the app.
    void SetUp() override {
        auto conn = db::Connection::open_memory();
        ASSERT_TRUE(conn);
        ASSERT_TRUE(db::migrate(*conn));
        **app.state().db.lock() = std::move(*conn);
    }
    Json ok(const std::string& command, const std::string& args = "{}") {
        auto out = call(table, app, command, args);
        EXPECT_TRUE(out.ok) << command << ": " << out.text;
        // An error reply is plain text and would make the parser throw, so a failed call yields
        // null after the failure is recorded.
        return out.ok ? Json::parse(out.text) : Json();
    }
    std::string refused(const std::string& command, const std::string& args) {
        auto out = call(table, app, command, args);
        EXPECT_FALSE(out.ok) << command << " answered " << out.text;
        return out.text;
    }
    // Holds the lock for the whole query. Going around the commands shows what is really stored,
    // not what a reply claims.
    std::vector<std::string> rows(const std::string& sql) {
        auto guard = app.state().db.lock();
        return db::testing::rows(***guard, sql);
    }
    void exec(const std::string& sql) {
        auto guard = app.state().db.lock();
        db::testing::exec_ok(***guard, sql);
    }
    // Writes the file a user would choose. It lies outside the `church` folder, so the source and
    // the imported copy can't be confused.
    fs::path picked(const std::string& name, const std::string& bytes) {
        auto path = dir.path() / name;
        testing::write_file(path, bytes);
        return path;
    }
    // The path goes through Json so that backslashes and quotes in it are escaped.
    Json import(const fs::path& path) { return ok("import_church_logo", Json{{"path", path.string()}}.dump()); }
    fs::path church() { return app.data_dir() / "church"; }

    // Declared before `app`, which needs its path, and so destroyed after it.
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

TEST_F(ChurchCommands, EmptyLibraryRepliesTheDefaultWithoutWriting) {
    auto payload = ok("get_church");
    EXPECT_EQ(payload.dump(),
              R"({"profile":{"name":"","logo":null,"colors":{"primary":"#D4A76A","secondary":"#C8C8C8","panel":"#0B0B0B"},)"
              R"("logoDisplay":{"position":"bottom_right","size":14,"opacity":90,"margin":3}},"logoPath":null})");
    // Reading the default must not store it: the table is still empty after the call.
    EXPECT_EQ(rows("SELECT count(*) FROM app_settings"), std::vector<std::string>{"0"});
    // A stored profile that lacks its other fields is not used in part. The whole default is
    // answered, so the name is empty and not "x".
    exec(R"(INSERT INTO app_settings (key, value) VALUES ('church_profile', '{"name":"x"}'))");
    EXPECT_EQ(ok("get_church")["profile"]["name"], "");
}

TEST_F(ChurchCommands, SaveKeepsTheStoredLogoAndChecksInOrder) {
    auto saved = ok("save_church", std::string(R"({"profile":)") + kProfile + "}");
    EXPECT_EQ(saved["profile"]["name"], "Iglesia Central");
    // The stored text equals the reply's profile character by character, key order included.
    EXPECT_EQ(rows("SELECT value FROM app_settings WHERE key = 'church_profile'")[0], saved["profile"].dump());

    // An argument's logo is never taken.
    std::string with_logo = kProfile;
    // 11 is the length of `"logo":null`; the 9 further down is the length of `"size":20`. A wrong
    // count would leave broken JSON, and the call would fail for another reason than the one
    // tested.
    with_logo.replace(with_logo.find(R"("logo":null)"), 11, R"("logo":{"file":"logo-x.png","width":1,"height":1,"format":"png"})");
    EXPECT_EQ(ok("save_church", R"({"profile":)" + with_logo + "}")["profile"]["logo"], Json(nullptr));

    auto logo = import(picked("logo.png", testing::png_header(80, 40)));
    auto file = logo["profile"]["logo"]["file"].get<std::string>();
    // The argument says null, yet the imported logo stays, because `save_church` takes the logo
    // from the stored profile.
    EXPECT_EQ(ok("save_church", std::string(R"({"profile":)") + kProfile + "}")["profile"]["logo"]["file"], file);

    std::string bad = kProfile;
    bad.replace(bad.find(R"("size":20)"), 9, R"("size":61)");
    // 61 fits the argument's type and is refused by the range check from 5 to 60. 300 doesn't fit
    // an unsigned byte, so it already fails while the arguments are decoded, with a different
    // message.
    EXPECT_EQ(refused("save_church", R"({"profile":)" + bad + "}"), "El tamaño del logo debe estar entre 5 y 60");
    bad.replace(bad.find(R"("size":61)"), 9, R"("size":300)");
    EXPECT_EQ(refused("save_church", R"({"profile":)" + bad + "}"),
              "invalid args `profile` for command `save_church`: invalid value: integer `300`, expected u8");
    // Neither refused save changed the stored size of 20.
    EXPECT_EQ(ok("get_church")["profile"]["logoDisplay"]["size"], 20);
}

TEST_F(ChurchCommands, ImportRecordsTheFileAndRemoveDeletesIt) {
    auto first = import(picked("Logo.PNG", testing::png_header(640, 320)));
    auto logo = first["profile"]["logo"];
    EXPECT_EQ(logo["width"], 640);
    EXPECT_EQ(logo["height"], 320);
    EXPECT_EQ(logo["format"], "png");
    auto path = fs::path(first["logoPath"].get<std::string>());
    EXPECT_EQ(path, church() / logo["file"].get<std::string>());
    EXPECT_TRUE(fs::exists(path));
    // Reading afterwards rebuilds the same payload from the stored setting that the import had
    // answered.
    EXPECT_EQ(ok("get_church"), first);

    auto second = import(picked("marca.svg", R"(<svg viewBox="0 0 300 150"/>)"));
    // A new logo replaces the old one, whose file is deleted with it.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(second["profile"]["logo"]["width"], 300);
    auto svg_path = fs::path(second["logoPath"].get<std::string>());
    // The SVG gives no width or height, so both are taken from the viewBox, 300 by 150, and
    // written into the stored copy.
    EXPECT_EQ(testing::read_file(svg_path), R"(<svg viewBox="0 0 300 150" width="300" height="150"/>)");

    // The content is checked against the extension: JPEG bytes named .png are refused, and the
    // current logo keeps its file.
    EXPECT_EQ(refused("import_church_logo", Json{{"path", picked("x.png", testing::jpeg_start()).string()}}.dump()),
              "El archivo no es un PNG válido");
    EXPECT_TRUE(fs::exists(svg_path));

    auto removed = ok("remove_church_logo");
    EXPECT_EQ(removed["logoPath"], Json(nullptr));
    EXPECT_EQ(removed["profile"]["logo"], Json(nullptr));
    EXPECT_FALSE(fs::exists(svg_path));
    // Without a logo the profile is stored all the same.
    EXPECT_EQ(ok("remove_church_logo")["profile"], removed["profile"]);
}

TEST_F(ChurchCommands, StoredLogosThatCouldNotHaveBeenImportedAreNotShown) {
    fs::create_directories(church());
    testing::write_file(church() / "logo-r.png", testing::png_header(30, 10));
    // Writes the row directly, past the checks of the commands. The logo text is spliced in as raw
    // JSON, so it must be a complete object and may not contain a single quote, which would end
    // the SQL string.
    auto store = [&](const std::string& logo) {
        exec(R"(INSERT OR REPLACE INTO app_settings (key, value) VALUES ('church_profile', '{"name":"","logo":)" + logo +
             R"(,"colors":{"primary":"#111","secondary":"#222","panel":"#333"},"logoDisplay":{"position":"center","size":10,"opacity":50,"margin":1}}'))");
    };
    // A restored file with another size than recorded: the file's own size is answered.
    store(R"({"file":"logo-r.png","width":7,"height":7,"format":"png"})");
    auto restored = ok("get_church");
    EXPECT_EQ(restored["profile"]["logo"]["width"], 30);
    EXPECT_EQ(restored["logoPath"], (church() / "logo-r.png").string());
    // Stored before the check refused nested entities: never handed to the page, which would
    // spend itself expanding them.
    testing::write_file(church() / "logo-e.svg", R"(<!DOCTYPE svg [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;">]>)"
                                                 R"(<svg width="10" height="10"><text>&b;</text></svg>)");
    // One reason per entry: nested entities in the SVG, a width of zero, a name that leaves the
    // folder, and a format that contradicts the extension. The last three differ from an
    // acceptable record in that one point.
    for (const char* logo : {R"({"file":"logo-e.svg","width":10,"height":10,"format":"svg"})",
                             R"({"file":"logo-r.png","width":0,"height":7,"format":"png"})",
                             R"({"file":"../orlenta.db","width":7,"height":7,"format":"png"})",
                             R"({"file":"logo-r.png","width":7,"height":7,"format":"svg"})"}) {
        store(logo);
        auto payload = ok("get_church");
        EXPECT_EQ(payload["profile"]["logo"], Json(nullptr)) << logo;
        EXPECT_EQ(payload["logoPath"], Json(nullptr)) << logo;
    }
    // Deleted outside the program: still named, as stored.
    store(R"({"file":"logo-gone.png","width":7,"height":7,"format":"png"})");
    // With no file to measure or inspect, the record is answered as it stands, path included.
    EXPECT_EQ(ok("get_church")["logoPath"], (church() / "logo-gone.png").string());
    EXPECT_EQ(ok("remove_church_logo")["logoPath"], Json(nullptr));
    // Removing deletes the file the profile names, here one already gone. Another file in the
    // folder is left alone.
    EXPECT_TRUE(fs::exists(church() / "logo-r.png"));
}

TEST_F(ChurchCommands, ADroppedLogoLosesItsFileWhenTheNextProfileIsStored) {
    fs::create_directories(church());
    // The three commands that store a profile. The file for the import is written once, while this
    // array is built.
    const std::pair<std::string, std::string> stores[] = {
        {"save_church", std::string(R"({"profile":)") + kProfile + "}"},
        {"remove_church_logo", "{}"},
        {"import_church_logo", Json{{"path", picked("nuevo.png", testing::png_header(8, 8)).string()}}.dump()},
    };
    for (const auto& [command, args] : stores) {
        // Written again in each pass, since the pass before has deleted `logo-cero.png`. The width
        // of 0 in the stored record is what makes the logo drop out on reading.
        testing::write_file(church() / "logo-cero.png", testing::png_header(30, 10));
        testing::write_file(church() / "logo-otro.png", testing::png_header(30, 10));
        exec(R"(INSERT OR REPLACE INTO app_settings (key, value) VALUES ('church_profile', '{"name":"","logo":)"
             R"({"file":"logo-cero.png","width":0,"height":10,"format":"png"})"
             R"(,"colors":{"primary":"#111","secondary":"#222","panel":"#333"},"logoDisplay":{"position":"center","size":10,"opacity":50,"margin":1}}'))");
        EXPECT_EQ(ok("get_church")["profile"]["logo"], Json(nullptr));
        EXPECT_TRUE(fs::exists(church() / "logo-cero.png")) << "a reader deletes nothing";
        ok(command, args);
        EXPECT_FALSE(fs::exists(church() / "logo-cero.png")) << command;
        // `logo-otro.png` is named by no profile and must survive: the cleanup goes by the
        // recorded name and doesn't sweep the folder.
        EXPECT_TRUE(fs::exists(church() / "logo-otro.png")) << command;
    }
    // A dropped name that is not a plain one is never joined to the folder.
    testing::write_file(dir.path() / "data" / "fuera.png", "x");
    // Changes the row left by the loop above. From `church`, the name leads to `fuera.png` one
    // level up, so joining it to the folder would delete a file that is no logo.
    exec(R"(UPDATE app_settings SET value = '{"name":"","logo":{"file":"../fuera.png","width":0,"height":1,"format":"png"},)"
         R"("colors":{"primary":"#111","secondary":"#222","panel":"#333"},"logoDisplay":{"position":"center","size":10,"opacity":50,"margin":1}}')");
    ok("remove_church_logo");
    EXPECT_TRUE(fs::exists(church() / "../fuera.png"));
}

TEST_F(ChurchCommands, NoDatabaseYet) {
    **app.state().db.lock() = std::nullopt;
    EXPECT_EQ(refused("get_church", "{}"), "la base de datos aún no está lista");
    EXPECT_EQ(refused("remove_church_logo", "{}"), "la base de datos aún no está lista");
    EXPECT_EQ(refused("import_church_logo", Json{{"path", picked("a.png", testing::png_header(2, 2)).string()}}.dump()),
              "la base de datos aún no está lista");
    // A missing folder and an empty one both pass. What may not happen is a logo copied there
    // without a profile to name it.
    EXPECT_FALSE(fs::exists(church()) && !fs::is_empty(church()));
}

}  // namespace
}  // namespace orlenta
