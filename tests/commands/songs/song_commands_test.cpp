/*
 * Drives the song commands the way a page does, by name and with JSON text, against a real
 * database file in a temporary folder. The fixture's call() goes through the full command table;
 * ok() and error() wrap it, record a wrong outcome and hand back the parsed answer or the refusal
 * text. A test opens the main connection first, because database commands refuse until it is in
 * the app state. Checks run from saving limits and argument reading, through the life of one song,
 * to result caps and the choice between the main and the read-only connection.
 */
#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "db/database.hpp"
#include "db/song_repo.hpp"
#include "../../db/song_fixture.hpp"

namespace orlenta {
namespace {

class SongCommands : public ::testing::Test {
protected:
    // Moves the new connection into the slot behind the state's lock, where the commands look for
    // it. A failed ASSERT leaves only this helper, so the calling test goes on and its commands
    // then answer that the database is not ready.
    void open_main() {
        auto conn = db::open_database(lib_path());
        ASSERT_TRUE(conn.has_value()) << conn.error().detail;
        **app.state().db.lock() = std::move(*conn);
    }
    // Opens the same file a second time, for reading. It is called after open_main, when the
    // library already exists.
    void open_read() {
        auto conn = db::open_read_connection(lib_path());
        ASSERT_TRUE(conn.has_value());
        **app.state().read_db.lock() = std::move(*conn);
    }
    std::filesystem::path lib_path() { return dir.path() / "orlenta.db"; }
    testing::CallOutcome call(const char* command, const std::string& args = "{}") {
        return testing::call(table, app, command, args);
    }
    // For calls that must succeed. A refusal is recorded with its text and answered as a null
    // value, because plain error text would not parse as JSON.
    Json ok(const char* command, const std::string& args = "{}") {
        auto out = call(command, args);
        EXPECT_TRUE(out.ok) << command << " " << args << ": " << out.text;
        return out.ok ? Json::parse(out.text) : Json();
    }
    // The counterpart for calls that must be refused. The text is returned even after an
    // unexpected success, so the caller's comparison shows what came back.
    std::string error(const char* command, const std::string& args = "{}") {
        auto out = call(command, args);
        EXPECT_FALSE(out.ok) << command << " " << args;
        return out.text;
    }
    // A valid song with room for extra members: input("\"bpm\":19") adds a comma and that member,
    // input("") adds nothing. The \n in the raw string stays two characters here and becomes a
    // line break when the JSON is parsed.
    static std::string input(const std::string& members) {
        return R"({"title":"Cristo vive","authors":["Ana"],"tags":[],"lyrics":"[Coro]\nVive","verseOrder":[])" +
               (members.empty() ? "" : "," + members) + "}";
    }

    // Declared before app, which is built from its path; members are constructed in this order and
    // destroyed in reverse, so the folder outlives the app and its open connections.
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

// Runs good and bad songs through one library and then compares the row count with the number of
// accepted cases, so a refusal that still wrote something would show.
TEST_F(SongCommands, SaveValidatesBeforeWriting) {
    open_main();
    // Pastes its arguments into the JSON without escaping them, so callers must pass text that is
    // already escaped, such as \\n for a line break.
    auto song = [](const std::string& title, const std::string& lyrics, const std::string& notes = "") {
        return R"({"title":")" + title + R"(","authors":[],"tags":[],"lyrics":")" + lyrics + R"(","verseOrder":[],"notes":")" +
               notes + R"("})";
    };
    std::string sections;
    // One section more than the 500 allowed. Each takes at most 16 characters, about 8000 in
    // total, so the 50000 character limit cannot be the one that answers.
    for (int i = 1; i <= 501; ++i) sections += "[Estrofa " + std::to_string(i) + "]\\na\\n";
    // The cases also pin the order of the checks: blank lyrics with a bpm of 500 report the
    // lyrics, not the bpm. A title of only tabs or non-breaking spaces is blank, and a section
    // holding just the --- separator has no lyrics. Both tempo bounds, 20 and 400, are accepted,
    // and null means no tempo. Two blocks of 30000 letters are refused because the length is
    // counted over the whole song.
    struct Case {
        std::string input;
        const char* error;  // nullptr: saved
    } cases[] = {
        {R"({"title":" \t ","authors":[],"tags":[],"lyrics":"","verseOrder":[]})", "El título es obligatorio"},
        {R"({"title":"\u00a0","authors":[],"tags":[],"lyrics":"[Coro]\nA","verseOrder":[]})", "El título es obligatorio"},
        {R"({"title":"T","authors":[],"tags":[],"lyrics":" \n\n","verseOrder":[],"bpm":500})", "Escribe al menos una sección de letra"},
        {R"({"title":"T","authors":[],"tags":[],"lyrics":"[Coro]\n---","verseOrder":[]})", "Escribe al menos una sección de letra"},
        {input(R"("bpm":19)"), "Los BPM deben estar entre 20 y 400"},
        {input(R"("bpm":401)"), "Los BPM deben estar entre 20 y 400"},
        {input(R"("bpm":0)"), "Los BPM deben estar entre 20 y 400"},
        {input(R"("bpm":20)"), nullptr},
        {input(R"("bpm":400)"), nullptr},
        {input(R"("bpm":null)"), nullptr},
        // What one song may hold.
        {song("T", std::string(50000, 'a')), nullptr},
        {song("T", std::string(50001, 'a')), "La letra admite hasta 50000 caracteres"},
        {song("T", std::string(30000, 'a') + "\\n\\n" + std::string(30000, 'b')), "La letra admite hasta 50000 caracteres"},
        {song("T", sections), "La letra admite hasta 500 secciones"},
        {song(std::string(1001, 't'), "a"), "El campo «Título» admite hasta 1000 caracteres"},
        {song("T", "a", std::string(20001, 'n')), "El campo «Notas» admite hasta 20000 caracteres"},
    };
    int saved = 0;
    for (const auto& c : cases) {
        // A null id asks for a new song, so each accepted case adds one row.
        auto out = call("save_song", R"({"id":null,"input":)" + c.input + "}");
        EXPECT_EQ(out.ok, c.error == nullptr) << c.input << ": " << out.text;
        if (c.error) EXPECT_EQ(out.text, c.error);
        else ++saved;
    }
    // Four cases are accepted: bpm 20, 400 and null, and the lyrics of exactly 50000 characters.
    EXPECT_EQ(ok("count_songs"), saved);
}

// Covers refusals made while the JSON is turned into typed values, before the song rules run. A
// bpm of -1 or 70000 does not fit 16 unsigned bits and gets the reader's message, while 0 or 401
// fit and reach the 20 to 400 check.
TEST_F(SongCommands, ArgumentsAreRefusedByTheReader) {
    open_main();
    // Here a null error means that only the start of the message is compared; the call must still
    // fail.
    struct Case {
        std::string args;
        const char* error;
    } cases[] = {
        {R"({"input":)" + input(R"("bpm":-1)") + "}", "invalid args `input` for command `save_song`: invalid value: integer `-1`, expected u16"},
        {R"({"input":)" + input(R"("bpm":70000)") + "}", "invalid args `input` for command `save_song`: invalid value: integer `70000`, expected u16"},
        {R"({"input":{"authors":[],"tags":[],"lyrics":"a","verseOrder":[]}})", "invalid args `input` for command `save_song`: missing field `title`"},
        {R"({"input":{"title":"T","authors":["a",1],"tags":[],"lyrics":"a","verseOrder":[]}})", "invalid args `input` for command `save_song`: invalid type: integer `1`, expected a string"},
        {R"({"id":"5","input":)" + input("") + "}", nullptr},
    };
    for (const auto& c : cases) {
        auto text = error("save_song", c.args);
        if (c.error) EXPECT_EQ(text, c.error);
        else EXPECT_TRUE(text.starts_with("invalid args `id` for command `save_song`: ")) << text;
    }
    EXPECT_EQ(error("list_songs", R"({"query":{"sort":"nuevo"}})"),
              "invalid args `query` for command `list_songs`: unknown variant `nuevo`, expected one of `relevance`, "
              "`title`, `recent`, `author`");
    EXPECT_EQ(ok("count_songs"), 0);
}

TEST_F(SongCommands, SaveLoadDuplicateAndDeleteRoundTrip) {
    open_main();
    // Deliberately untidy input: padded title and author, an empty alternative title, one tag in
    // two spellings, and x9 in the verse order, which names no block of the lyrics.
    auto id = ok("save_song", R"({"input":{"title":" Cristo vive ","altTitle":"","authors":["Ana"," Luis "],"key":"D","bpm":90,
        "tags":["Pascua","pascua"],"lyrics":"[Estrofa]\nEl vive\n[Coro]\nCristo vive\n---\nhoy","verseOrder":["v1","c1","x9"],
        "notes":"Lento","ccli":"123"}})").get<std::int64_t>();

    auto song = ok("get_song", "{\"id\":" + std::to_string(id) + "}");
    // What was cleaned on saving: spaces trimmed, the empty title stored as null, authors joined
    // with a comma, the first spelling of the tag kept and x9 dropped. Comparing dumps checks the
    // order of the members too.
    EXPECT_EQ(song.dump(), Json::parse(R"({"id":)" + std::to_string(id) + R"(,"title":"Cristo vive","altTitle":null,
        "author":"Ana, Luis","copyright":null,"ccli":"123","key":"D","bpm":90,"tags":["Pascua"],"notes":"Lento",
        "verseOrder":["v1","c1"],"blocks":[{"kind":"verse","number":1,"lines":["El vive"]},
        {"kind":"chorus","number":1,"lines":["Cristo vive","---","hoy"]}]})").dump());

    auto editable = ok("get_song_editable", "{\"id\":" + std::to_string(id) + "}");
    // The text is rebuilt from the stored blocks, so a blank line now separates the two sections
    // although none was typed.
    EXPECT_EQ(editable["lyrics"], "[Estrofa]\nEl vive\n\n[Coro]\nCristo vive\n---\nhoy");
    EXPECT_EQ(editable.size(), song.size() + 1);

    // An update answers the same id.
    EXPECT_EQ(ok("save_song", "{\"id\":" + std::to_string(id) + ",\"input\":" + input("") + "}"), id);
    // An update replaces the blocks instead of adding to them: the new lyrics hold only a chorus,
    // so two blocks become one.
    EXPECT_EQ(ok("get_song", "{\"id\":" + std::to_string(id) + "}")["blocks"].size(), 1u);

    auto copy = ok("duplicate_song", "{\"id\":" + std::to_string(id) + "}").get<std::int64_t>();
    auto copy2 = ok("duplicate_song", "{\"id\":" + std::to_string(copy) + "}").get<std::int64_t>();
    // The suffix is appended again for a copy of a copy; it is not numbered.
    EXPECT_EQ(ok("get_song", "{\"id\":" + std::to_string(copy2) + "}")["title"], "Cristo vive (copia) (copia)");
    EXPECT_EQ(ok("get_song", "{\"id\":" + std::to_string(copy) + "}")["author"], "Ana");
    EXPECT_EQ(ok("count_songs"), 3);
    EXPECT_EQ(ok("search_songs", R"({"query":"copia"})").size(), 2u);

    // The title matches the original when case is ignored, but excludeId leaves that song out, and
    // the copies carry a longer title.
    auto dupes = ok("find_song_duplicates", R"({"title":"cristo VIVE","lyrics":"Otra","excludeId":)" + std::to_string(id) + "}");
    EXPECT_EQ(dupes.size(), 0u);
    // Lyrics are compared without case and without the section heading, so "vive" matches
    // "[Coro]\nVive" in the original and both copies.
    dupes = ok("find_song_duplicates", R"({"title":"Otra","lyrics":"vive"})");
    ASSERT_EQ(dupes.size(), 3u);
    EXPECT_EQ(dupes[0].dump(), R"({"id":)" + std::to_string(id) + R"(,"title":"Cristo vive","reason":"same_lyrics"})");

    EXPECT_EQ(ok("delete_song", "{\"id\":" + std::to_string(id) + "}"), nullptr);
    // Deleting a song that is already gone still succeeds, and an unknown argument is ignored.
    EXPECT_EQ(ok("delete_song", "{\"id\":" + std::to_string(id) + ",\"other\":1}"), nullptr);
    for (const char* command : {"get_song", "get_song_editable", "duplicate_song"})
        EXPECT_EQ(error(command, "{\"id\":" + std::to_string(id) + "}"), "Query returned no rows");
    // Saving under a deleted id is refused rather than treated as a new song, which the count of
    // two below confirms.
    EXPECT_EQ(error("save_song", "{\"id\":" + std::to_string(id) + ",\"input\":" + input("") + "}"), "Query returned no rows");
    EXPECT_EQ(ok("count_songs"), 2);
    // The deleted song has left the search results as well; only the two copies match.
    EXPECT_EQ(ok("search_songs", R"({"query":"vive"})").size(), 2u);
}

TEST_F(SongCommands, ConnectionsAndLimits) {
    auto not_ready = "la base de datos aún no está lista";
    // The arguments are valid for each command, so the missing connection is the only reason to
    // refuse.
    for (auto [command, args] : std::initializer_list<std::pair<const char*, const char*>>{
             {"search_songs", R"({"query":""})"}, {"get_song", R"({"id":1})"}, {"list_songs", R"({"query":{}})"},
             {"count_songs", "{}"}, {"list_song_tags", "{}"}, {"get_song_editable", R"({"id":1})"},
             {"find_song_duplicates", R"({"title":"a","lyrics":"b"})"}, {"save_song", R"({"input":{"title":"a","authors":[],"tags":[],"lyrics":"b","verseOrder":[]}})"},
             {"duplicate_song", R"({"id":1})"}, {"delete_song", R"({"id":1})"}})
        EXPECT_EQ(error(command, args), not_ready) << command;
    // Parsing lyrics needs no database. A heading may end in a colon, and a blank line starts a
    // new block, which becomes a verse when it has no heading.
    EXPECT_EQ(ok("parse_lyrics", R"({"text":"Coro:\nA\n\nB"})").dump(),
              R"([{"kind":"chorus","number":1,"lines":["A"]},{"kind":"verse","number":1,"lines":["B"]}])");

    open_main();
    // Ten songs more than the cap of 200, so a capped answer can be told from a complete one.
    for (int i = 0; i < 210; ++i)
        ok("save_song", R"({"input":{"title":"Santo )" + std::to_string(i) + R"(","authors":[],"tags":["Himnos"],"lyrics":"santo","verseOrder":[]}})");
    // An empty query finds nothing, not everything. Below, a search without a limit gives 50 rows,
    // and a request for 500 is cut to 200.
    EXPECT_EQ(ok("search_songs", R"({"query":""})"), Json::array());
    EXPECT_EQ(ok("search_songs", R"({"query":"san"})").size(), 50u);
    EXPECT_EQ(ok("search_songs", R"({"query":"san","limit":500})").size(), 200u);
    EXPECT_EQ(ok("list_songs", R"({"query":{"tag":"himnos"}})").size(), 200u);
    // The tag total is counted over the whole library and is not subject to the cap.
    EXPECT_EQ(ok("list_song_tags").dump(), R"([{"tag":"Himnos","songs":210}])");
    auto hit = ok("search_songs", R"({"query":"santo 7","limit":1})")[0];
    // Brackets mark the matched word. The lower case shows that the snippet comes from the lyrics,
    // as the title has "Santo".
    EXPECT_EQ(hit["snippet"], "[santo]");
    EXPECT_TRUE(hit["rank"].is_number_float());

    // With the read-only connection open, reads never touch the main one.
    open_read();
    // Poisoning makes any later use of the main lock fail, so the count can succeed only through
    // the read connection. Deleting needs the main one and reports the poisoned lock.
    app.state().db.poison();
    EXPECT_EQ(ok("count_songs"), 210);
    EXPECT_EQ(error("delete_song", R"({"id":1})"), "poisoned lock: another task failed inside");
    app.state().read_db.poison();
    EXPECT_EQ(error("count_songs"), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace orlenta
