/*
 * Drives the Bible commands as the interface would, with JSON text in and JSON or an error text
 * out, on a library in a temporary folder. The fixture opens nothing by itself: a test picks the
 * main connection, the read connection, both or neither, and then seeds or imports data. The first
 * tests cover refusals, reading, deletion and a poisoned lock on small seeded data. The later ones
 * import a complete translation and compare search results with the text parsed directly from the
 * same file.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <tuple>

#include "commands/registry.hpp"
#include "db/bible_fixture.hpp"
#include "db/database.hpp"
#include "services/bible_readers.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

// Each test gets its own folder, app state and command table, so deletions and poisoned locks do
// not carry over.
class BibleCommands : public ::testing::Test {
protected:
    // Puts the connection into the app state, where the commands look for it. It returns void
    // because gtest's ASSERT macros need that.
    void open_main() {
        auto conn = db::open_database(dir.path() / "orlenta.db");
        ASSERT_TRUE(conn.has_value()) << conn.error().detail;
        **app.state().db.lock() = std::move(*conn);
    }
    // Opens the same file a second time, so this connection sees what seed() stored through the
    // main one.
    void open_read() {
        auto conn = db::open_read_connection(dir.path() / "orlenta.db");
        ASSERT_TRUE(conn.has_value());
        **app.state().read_db.lock() = std::move(*conn);
    }
    // The guard holds the main lock only until this returns; the commands called afterwards take
    // it themselves.
    void seed() {
        auto guard = app.state().db.lock();
        testing::seed_bibles(***guard);
    }
    testing::CallOutcome call(const char* command, const std::string& args = "{}") {
        return testing::call(table, app, command, args);
    }
    // A failure is recorded and yields a null value, so the checks that follow run against null.
    Json ok(const char* command, const std::string& args = "{}") {
        auto out = call(command, args);
        EXPECT_TRUE(out.ok) << command << " " << args << ": " << out.text;
        return out.ok ? Json::parse(out.text) : Json();
    }
    // Expects a refusal and hands back its text for an exact comparison.
    std::string error(const char* command, const std::string& args = "{}") {
        auto out = call(command, args);
        EXPECT_FALSE(out.ok) << command << " " << args;
        return out.text;
    }

    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

TEST_F(BibleCommands, NeedAnOpenLibrary) {
    for (const char* command : {"list_bible_translations", "delete_bible_translation", "list_bible_books", "get_bible_verses",
                                "bible_search", "build_scripture"}) {
        // One object carries the arguments of all six commands, and the fields a command does not
        // use do no harm. With the arguments valid, the closed library is the only reason left to
        // fail.
        auto args = R"({"code":"X","translation":"X","book":43,"segments":[],"input":"amor",)"
                    R"("request":{"translation":"X","book":43,"segments":[],"mode":{"kind":"verses","count":2}}})";
        EXPECT_EQ(error(command, args), "la base de datos aún no está lista") << command;
    }
}

TEST_F(BibleCommands, ArgumentsAreRefusedBeforeAnyQuery) {
    open_main();
    // Left open on purpose: each case that uses it appends its own "mode" and the closing braces.
    const std::string request = R"({"translation":"RVT","book":43,"segments":[{"chapter":3,"endChapter":3}],)";
    // Numbers are chosen just outside or far outside their type: 256 is one past the largest 8-bit
    // value, 70000 exceeds the 16-bit limit of 65535, and 300 is too large for a count of type u8.
    // Other cases cover a wrong type, an unknown variant, a missing field and a repeated one.
    struct Case {
        const char* command;
        std::string args;
        const char* error;
    } cases[] = {
        {"get_bible_verses", R"({"translation":"RVT","book":43,"segments":[{"chapter":3,"verse":16}]})",
         "invalid args `segments` for command `get_bible_verses`: missing field `endChapter`"},
        {"get_bible_verses", R"({"translation":"RVT","book":256,"segments":[]})",
         "invalid args `book` for command `get_bible_verses`: invalid value: integer `256` out of range"},
        {"get_bible_verses", R"({"translation":"RVT","book":43,"segments":[{"chapter":70000,"endChapter":3}]})",
         "invalid args `segments` for command `get_bible_verses`: invalid value: integer `70000`, expected u16"},
        {"get_bible_verses", R"({"translation":"RVT","book":43,"segments":[{"chapter":3,"endChapter":3,"verse":"1"}]})",
         "invalid args `segments` for command `get_bible_verses`: invalid type: string \"1\", expected u16"},
        {"bible_search", R"({"translation":"RVT","input":"amor","limit":-1})",
         "invalid args `limit` for command `bible_search`: invalid value: integer `-1` out of range"},
        {"bible_search", R"({"translation":"RVT","input":5})",
         "invalid args `input` for command `bible_search`: invalid type: integer 5, expected a string"},
        {"build_scripture", R"({"request":)" + request + R"("mode":{"kind":"verses","count":300}}})",
         "invalid args `request` for command `build_scripture`: invalid value: integer `300`, expected u8"},
        {"build_scripture", R"({"request":)" + request + R"("mode":{"kind":"slides","count":3}}})",
         "invalid args `request` for command `build_scripture`: unknown variant `slides`, expected one of `verses`, `length`"},
        {"build_scripture", R"({"request":)" + request + R"("mode":{"kind":"length"}}})",
         "invalid args `request` for command `build_scripture`: missing field `maxChars`"},
        {"build_scripture", R"({"request":{"translation":"RVT","book":43,"segments":[],"mode":{"kind":"verses","count":1},"book":1}})",
         "invalid args `request` for command `build_scripture`: duplicate field in `request`"},
        {"build_scripture", R"({"request":{"book":43,"segments":[],"mode":{"kind":"verses","count":1}}})",
         "invalid args `request` for command `build_scripture`: missing field `translation`"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.command, c.args), c.error) << c.args;
    // A missing top-level argument is worded differently from a missing field inside one, and only
    // that part of the message is compared.
    EXPECT_TRUE(error("list_bible_books", "{}").find("missing required key translation") != std::string::npos);
}

TEST_F(BibleCommands, ListReadAndDeleteThroughEitherConnection) {
    open_main();
    seed();
    open_read();
    EXPECT_EQ(ok("list_bible_translations").size(), 2u);
    // Compared as text, so the order of the keys counts as well.
    EXPECT_EQ(ok("list_bible_books", R"({"translation":"KJT"})").dump(),
              R"([{"book":43,"name":"John","abbrev":"Jn","testament":"NT","chapters":[{"chapter":3,"verses":99}]}])");
    // Absent and null verses both start at 1 and run to the chapter's end; they come back as null.
    EXPECT_EQ(ok("get_bible_verses", R"({"translation":"RVT","book":19,"segments":[{"chapter":23,"verse":null,"endChapter":23}]})").size(), 6u);
    // A chapter reference without verses comes back as a segment with null verses, the same form
    // get_bible_verses accepts.
    EXPECT_EQ(ok("bible_search", R"({"translation":"RVT","input":"Salmo 23","limit":null})")["segments"].dump(),
              R"([{"chapter":23,"verse":null,"endChapter":23,"endVerse":null}])");
    // A length limit of 0 is accepted and still gives two slides for the two verses, 16 and 17.
    // The null "secondary" is accepted too.
    auto passage = ok("build_scripture", R"({"request":{"translation":"RVT","secondary":null,"book":43,)"
                                         R"("segments":[{"chapter":3,"verse":16,"endChapter":3,"endVerse":17}],"mode":{"kind":"length","maxChars":0}}})");
    EXPECT_EQ(passage["title"], "Juan 3:16-17");
    EXPECT_EQ(passage["slides"].size(), 2u);
    // A translation that does not exist is reported as a passage without verses, not returned as
    // an empty one.
    EXPECT_EQ(error("build_scripture", R"({"request":{"translation":"NONE","book":43,)"
                                       R"("segments":[{"chapter":3,"endChapter":3}],"mode":{"kind":"verses","count":2}}})"),
              "No hay versículos para esa referencia en NONE");

    EXPECT_TRUE(ok("delete_bible_translation", R"({"code":"RVT"})").is_null());
    // Deleting what is already gone succeeds as well, so a repeated request does no harm.
    EXPECT_TRUE(ok("delete_bible_translation", R"({"code":"RVT"})").is_null());
    EXPECT_EQ(ok("list_bible_translations").dump().find("RVT"), std::string::npos);
    // Searching a deleted translation is no error; it finds nothing.
    EXPECT_TRUE(ok("bible_search", R"({"translation":"RVT","input":"mundo"})")["hits"].empty());
}

TEST_F(BibleCommands, PoisonedReadLockDoesNotFallBack) {
    open_main();
    seed();
    // The main connection is open and seeded and could answer, so the error below shows that a
    // poisoned read lock is reported instead of being bypassed.
    app.state().read_db.poison();
    EXPECT_EQ(error("bible_search", R"({"translation":"RVT","input":"Jn 3:16"})"), "poisoned lock: another task failed inside");
    // Deletion still works, as it goes through the main connection and does not need the read
    // lock.
    EXPECT_TRUE(ok("delete_bible_translation", R"({"code":"KJT"})").is_null());
}

// The real Reina-Valera 1909, read once for the suite and imported for each test.
class Rv1909Commands : public BibleCommands {
protected:
    static std::filesystem::path file() {
        return std::filesystem::path(ORLENTA_TESTDATA_DIR) / "bibles-full" / "rv1909.zefania.zip";
    }
    // Runs once before the first test of the suite. An absent or unreadable file leaves
    // `translation` empty, and SetUp then skips the tests.
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(file())) return;
        if (auto read = bible_readers::read_bible_file(file())) translation = std::move(*read);
    }
    // A skip here also keeps the test body from running, so the bodies may use `translation`
    // without checking it.
    void SetUp() override {
        if (!translation) GTEST_SKIP() << "RV1909 test file absent";
        // No read connection is opened, so the searches in these tests are answered through the
        // main one.
        open_main();
        // The import gets the path and not the parsed copy; that copy serves the tests as the
        // reference to compare with.
        Json args = {{"path", file().string()},
                     {"meta", {{"code", "RV1909"}, {"name", "Reina-Valera 1909"}, {"language", "es"}, {"copyright", nullptr}}},
                     {"onProgress", {{"__channel", 1}}}};
        // Goes round call() because onProgress refers to a channel, which has to be passed along.
        auto out = testing::call(table, app, "import_bible", args.dump(), std::make_shared<testing::RecordingChannel>());
        ASSERT_TRUE(out.ok) << out.text;
    }
    // Shared by the tests of the suite, which should only read it.
    static inline std::optional<bible::ParsedBible> translation;
};

TEST_F(Rv1909Commands, ReferencesFindTheVerse) {
    EXPECT_EQ(translation->verses.size(), 31102u);
    // Full name, abbreviation, stray spaces with lower case and a dot, and the English name lead
    // to one verse, labelled with the translation's own book name.
    for (const char* input : {"Juan 3:16", "Jn 3:16", "  jn 3.16 ", "John 3:16"}) {
        auto found = ok("bible_search", std::string(R"({"translation":"RV1909","input":")") + input + R"(","limit":50})");
        EXPECT_EQ(found["kind"], "reference") << input;
        EXPECT_EQ(found["book"], 43);
        EXPECT_EQ(found["bookName"], "Juan");
        EXPECT_EQ(found["label"], "Juan 3:16");
        ASSERT_EQ(found["verses"].size(), 1u) << input;
        EXPECT_TRUE(found["verses"][0]["text"].get<std::string>().starts_with("Porque de tal manera amó Dios al mundo"))
            << found["verses"][0]["text"];
    }
    // A range across chapters comes back whole, here all 2461 verses, though no limit is given.
    auto psalms = ok("bible_search", R"({"translation":"RV1909","input":"Salmos 1-150"})");
    EXPECT_EQ(psalms["verses"].size(), 2461u);
    // The leading 1 belongs to the book's name; the chapter is 13, and verses 4 to 7 make four.
    auto corinthians = ok("bible_search", R"({"translation":"RV1909","input":"1 Co 13:4-7"})");
    EXPECT_EQ(corinthians["verses"].size(), 4u);
    EXPECT_EQ(ok("list_bible_books", R"({"translation":"RV1909"})").size(), 66u);
}

// "amor" finds verses holding a word that begins with "amor" and never one inside another word.
TEST_F(Rv1909Commands, WordSearchMatchesWholeWordsOnly) {
    auto found = ok("bible_search", R"({"translation":"RV1909","input":"amor","limit":200})");
    ASSERT_EQ(found["kind"], "text");
    EXPECT_TRUE(found["hint"].is_null());
    ASSERT_GT(found["hits"].size(), 50u);
    // Snippets put matched words in square brackets; the group captures the word without them.
    const std::regex marked(R"(\[([^\]]*)\])");
    for (const auto& hit : found["hits"]) {
        auto snippet = hit["snippet"].get<std::string>();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(snippet, m, marked)) << snippet;
        for (auto it = std::sregex_iterator(snippet.begin(), snippet.end(), marked); it != std::sregex_iterator(); ++it) {
            auto word = (*it)[1].str();
            // The cast matters: the text is UTF-8, and tolower is undefined for the negative
            // values its bytes can have as plain char.
            for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_TRUE(word.starts_with("amor")) << snippet;
        }
        EXPECT_EQ(snippet.find("[clamor"), std::string::npos) << snippet;
    }
    // Exactly the verses holding a word that begins with "amor", counted here from the text.
    std::set<std::tuple<int, int, int>> expected;
    // Proves that the text does contain "clamor"; without such a word the check that it is never
    // matched would mean nothing.
    bool some_clamor = false;
    for (const auto& v : translation->verses) {
        std::string lower;
        for (char c : v.text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        some_clamor = some_clamor || lower.find("clamor") != std::string::npos;
        // Looks past the first occurrence, since a verse may have "clamor" first and a separate
        // "amor" later on.
        for (auto at = lower.find("amor"); at != std::string::npos; at = lower.find("amor", at + 1)) {
            auto before = at == 0 ? ' ' : lower[at - 1];
            // A byte of 0x80 or more belongs to a multi-byte UTF-8 character and counts as part of
            // the word, as letters and digits do. The start of the verse counts as a space.
            if (!std::isalnum(static_cast<unsigned char>(before)) && static_cast<unsigned char>(before) < 0x80) {
                expected.insert({v.book, v.chapter, v.verse});
                // One match is enough, as results are counted by verse.
                break;
            }
        }
    }
    EXPECT_TRUE(some_clamor);
    // The search was limited to 200 hits, so a larger expected set is capped at the same number.
    EXPECT_EQ(found["hits"].size(), std::min<std::size_t>(expected.size(), 200));
    // If the limit cuts the list, which verses are returned is not fixed here, so each hit only
    // has to be one of the expected verses.
    for (const auto& hit : found["hits"])
        EXPECT_TRUE(expected.contains({hit["book"].get<int>(), hit["chapter"].get<int>(), hit["verse"].get<int>()})) << hit.dump();
}

}  // namespace
}  // namespace orlenta
