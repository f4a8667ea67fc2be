/*
 * Runs the Bible import commands through the command table against a library file in a temporary
 * folder. A test writes a Zefania file, passes its path and metadata to `import_bible`, then
 * checks the outcome through the reply, the progress channel, the listing and search commands, or
 * plain SQL on the same connection. The tests share the database slot in the app's state, which
 * SetUp must fill before a command can use it. The cases cover detection, replacing a translation,
 * repeated verses and failures before, during and after the write.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/log.hpp"
#include "commands/registry.hpp"
#include "db/database.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

namespace fs = std::filesystem;

// A Zefania file of `verses` verses of John 1, each "verso N".
std::string zefania(int verses, const std::string& extra = "") {
    std::string xml = R"(<XMLBIBLE biblename="Prueba"><BIBLEBOOK bnumber="43" bname="San Juan"><CHAPTER cnumber="1">)";
    for (int v = 1; v <= verses; ++v) xml += "<VERS vnumber=\"" + std::to_string(v) + "\">verso " + std::to_string(v) + "</VERS>";
    return xml + "</CHAPTER></BIBLEBOOK>" + extra + "</XMLBIBLE>";
}

class BibleImport : public ::testing::Test {
protected:
    // The assertion is fatal, so googletest skips the test body when the library can't be opened.
    // The slot is reached in steps: one dereference of the lock result gives the guard, two the
    // optional connection, three the connection itself.
    void SetUp() override {
        auto conn = db::open_database(dir.path() / "orlenta.db");
        ASSERT_TRUE(conn.has_value()) << conn.error().detail;
        **app.state().db.lock() = std::move(*conn);
    }
    fs::path write(const std::string& name, std::string_view content) {
        auto path = dir.path() / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is handed out. Binary mode keeps the bytes as
        // given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static Json meta(const std::string& code, const std::string& name = "Prueba", const std::string& language = "es") {
        return {{"code", code}, {"name", name}, {"language", language}, {"copyright", nullptr}};
    }
    // Gives back the raw outcome, so that failing imports can be examined too. The channel goes in
    // beside the arguments, and `channel` is read at call time, so a test may swap it between
    // imports.
    testing::CallOutcome import(const fs::path& path, const Json& meta) {
        Json args = {{"path", path.string()}, {"meta", meta}, {"onProgress", {{"__channel", 1}}}};
        return testing::call(table, app, "import_bible", args.dump(), channel);
    }
    Json import_ok(const fs::path& path, const Json& meta) {
        auto out = import(path, meta);
        EXPECT_TRUE(out.ok) << out.text;
        // The text of a failed call is a plain message, not JSON, and parsing it would throw. A
        // null value lets the test go on after the recorded failure.
        return out.ok ? Json::parse(out.text) : Json();
    }
    Json ok(const char* command, const Json& args) {
        auto out = testing::call(table, app, command, args.dump());
        EXPECT_TRUE(out.ok) << command << ": " << out.text;
        return out.ok ? Json::parse(out.text) : Json();
    }
    template <class Work>
    auto with_db(Work&& work) {
        // The guard lives until `work` has returned, so the whole job runs under the lock. The
        // result comes back by value and must not refer to anything the lock protects.
        auto guard = app.state().db.lock();
        return work(***guard);
    }
    std::int64_t scalar(const std::string& sql) {
        return with_db([&](db::Connection& conn) {
            // The statement is local to the lambda and so is finalized before the lock is
            // released. The query must yield at least one row: the first column of the first row
            // is the answer.
            auto stmt = conn.prepare(sql);
            EXPECT_TRUE(stmt.has_value());
            EXPECT_TRUE(*stmt->step());
            return stmt->int64(0);
        });
    }

    // Order matters: `app` is built from `dir.path()`, and members are destroyed in reverse, so
    // the app and its open database go before the folder.
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
    std::shared_ptr<testing::RecordingChannel> channel = std::make_shared<testing::RecordingChannel>();
};

TEST_F(BibleImport, DetectReportsWithoutWriting) {
    auto path = write("Reina Valera 60.xml", zefania(3));
    auto found = ok("detect_bible_import", {{"path", path.string()}});
    // The code comes from the file name: upper case, no spaces, cut to twelve characters, so
    // "Reina Valera 60" gives REINAVALERA60 and then REINAVALERA6. The name comes from `biblename`
    // instead.
    EXPECT_EQ(found.dump(), R"({"format":"zefania","meta":{"code":"REINAVALERA6","name":"Prueba","language":"","copyright":null},"books":1,"verses":3})");
    EXPECT_EQ(scalar("SELECT count(*) FROM bible_translations"), 0);
    auto broken = testing::call(table, app, "detect_bible_import", Json{{"path", (dir.path() / "x.txt").string()}}.dump());
    EXPECT_FALSE(broken.ok);
    EXPECT_TRUE(broken.text.starts_with("No se pudo leer el archivo: ")) << broken.text;
}

TEST_F(BibleImport, CodeAndNameAreCheckedBeforeTheFile) {
    // The file doesn't exist, so reading it first would give another error. "-" is refused like an
    // empty code because the hyphen is dropped, just as "rv-60 " becomes RV60 in the next test.
    for (const auto& m : {meta("-"), meta("RV", "   "), meta("")}) {
        auto out = import(dir.path() / "absent.xml", m);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.text, "El código y el nombre de la traducción son obligatorios") << m.dump();
    }
}

TEST_F(BibleImport, ProgressEveryThousandVersesAndTheLast) {
    auto report = import_ok(write("grande.xml", zefania(2500)), meta("rv-60 "));
    EXPECT_EQ(report.dump(), R"({"code":"RV60","books":1,"verses":2500})");
    EXPECT_EQ(channel->messages(), (std::vector<std::string>{R"({"done":1000,"total":2500})", R"({"done":2000,"total":2500})",
                                                             R"({"done":2500,"total":2500})"}));
    // The recorder keeps its messages, so a new one separates the second import from the first.
    // With 999 verses no full thousand is reached and only the closing report is sent.
    channel = std::make_shared<testing::RecordingChannel>();
    import_ok(write("chico.xml", zefania(999)), meta("CHICO"));
    EXPECT_EQ(channel->messages(), (std::vector<std::string>{R"({"done":999,"total":999})"}));
}

TEST_F(BibleImport, ReimportReplacesTheTranslationInPlace) {
    import_ok(write("a.xml", zefania(5)), meta("RV60", "Primera"));
    auto id = scalar("SELECT id FROM bible_translations WHERE code = 'RV60'");
    // The second file: only verse 1 of John, now with a name from the canonical table in English.
    auto second = import_ok(write("b.xml", R"(<XMLBIBLE><BIBLEBOOK bnumber="40"><CHAPTER cnumber="2"><VERS vnumber="1">nuevo</VERS></CHAPTER></BIBLEBOOK></XMLBIBLE>)"),
                            {{"code", "RV60"}, {"name", " Segunda "}, {"language", " "}, {"copyright", "CC0"}});
    EXPECT_EQ(second["books"], 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM bible_translations"), 1);
    // An unchanged id shows that the row was updated, not deleted and inserted again, so whatever
    // refers to the translation by id still finds it.
    EXPECT_EQ(scalar("SELECT id FROM bible_translations WHERE code = 'RV60'"), id);
    auto list = ok("list_bible_translations", Json::object());
    EXPECT_EQ(list[0]["name"], "Segunda");
    // A blank language is stored as "und", and the name loses its outer spaces.
    EXPECT_EQ(list[0]["language"], "und");
    EXPECT_EQ(list[0]["copyright"], "CC0");
    EXPECT_EQ(list[0]["verses"], 1);
    auto books = ok("list_bible_books", {{"translation", "RV60"}});
    ASSERT_EQ(books.size(), 1u);
    // The book has no `bname`, so its name, abbreviation and testament follow from number 40
    // alone.
    EXPECT_EQ(books[0]["name"], "Matthew");
    EXPECT_EQ(books[0]["abbrev"], "Mat");
    EXPECT_EQ(books[0]["testament"], "NT");
    // The five old verses must leave the search index as well as the table, or "verso" would still
    // match.
    EXPECT_TRUE(ok("bible_search", {{"translation", "RV60"}, {"input", "verso"}})["hits"].empty());
    EXPECT_EQ(ok("bible_search", {{"translation", "RV60"}, {"input", "nuevo"}})["hits"].size(), 1u);
}

// A verse given twice is stored once with its later text, and the search index stays sound.
TEST_F(BibleImport, DuplicateVerseKeepsTheSearchIndexSound) {
    // Verse 16 comes twice with 17 between them, and book 43 returns empty under another name.
    // That makes three records but two rows, and the first name, "Juan", stays.
    std::string xml = R"(<XMLBIBLE><BIBLEBOOK bnumber="43" bname="Juan"><CHAPTER cnumber="3">)"
                      R"(<VERS vnumber="16">primera lectura</VERS><VERS vnumber="17">otro</VERS><VERS vnumber="16">segunda lectura</VERS>)"
                      R"(</CHAPTER></BIBLEBOOK><BIBLEBOOK bnumber="43" bname="San Juan"/></XMLBIBLE>)";
    auto path = write("doble.xml", xml);
    // The first round inserts a new translation; the second replaces it, so both paths meet the
    // repeated verse.
    for (int round = 0; round < 2; ++round) {
        auto report = import_ok(path, meta("DOBLE"));
        EXPECT_EQ(report["verses"], 3);  // records, the repeated one included
        EXPECT_EQ(scalar("SELECT count(*) FROM bible_verses"), 2);
        auto hits = ok("bible_search", {{"translation", "DOBLE"}, {"input", "lectura"}})["hits"];
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0]["snippet"], "segunda [lectura]");
        EXPECT_TRUE(ok("bible_search", {{"translation", "DOBLE"}, {"input", "primera"}})["hits"].empty());
        auto found = ok("bible_search", {{"translation", "DOBLE"}, {"input", "Jn 3:16"}});
        EXPECT_EQ(found["verses"][0]["text"], "segunda lectura");
        EXPECT_EQ(found["bookName"], "Juan");
        // This insert is a command to SQLite's full-text engine, not a row. It fails when the
        // index is found to be corrupt.
        EXPECT_TRUE(with_db([](db::Connection& c) { return c.exec("INSERT INTO bible_fts(bible_fts) VALUES ('integrity-check')"); }).has_value());
    }
}

TEST_F(BibleImport, ReadErrorLeavesTheLibraryUntouched) {
    import_ok(write("a.xml", zefania(2)), meta("RV60"));
    // The bad file uses the code already stored, so deleting the old verses before parsing had
    // succeeded would show up as a count other than 2.
    auto out = import(write("roto.xml", "<XMLBIBLE><BIBLEBOOK></XMLBIBLE>"), meta("RV60"));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.text.starts_with("XML Zefania inválido: ")) << out.text;
    EXPECT_EQ(scalar("SELECT count(*) FROM bible_verses"), 2);
}

// Denies the merge of the index from top-level SQL only; the triggers' inserts still run.
int deny_optimize(void*, int action, const char* table, const char*, const char*, const char* trigger) {
    // SQLite passes the name of the innermost trigger last, and null for SQL run directly. An
    // insert into `bible_fts` is therefore denied only when no trigger caused it.
    return action == SQLITE_INSERT && table && std::string_view(table) == "bible_fts" && !trigger ? SQLITE_DENY : SQLITE_OK;
}

TEST_F(BibleImport, FailedOptimizeIsLoggedAndTheImportSucceeds) {
    ASSERT_TRUE(log::start(dir.path() / "logs").has_value());
    // The authorizer belongs to this one connection and is consulted while statements are
    // compiled, so it has to be set before the import.
    with_db([](db::Connection& c) { return sqlite3_set_authorizer(c.handle(), deny_optimize, nullptr); });
    auto report = import_ok(write("a.xml", zefania(3)), meta("RV60"));
    log::stop();
    EXPECT_EQ(report["verses"], 3);
    // All three verses are found although the merge was denied: the triggers had already filled
    // the index, and the merge only compacts it.
    EXPECT_EQ(ok("bible_search", {{"translation", "RV60"}, {"input", "verso"}})["hits"].size(), 3u);
    std::ifstream in(dir.path() / "logs" / "orlenta.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("no se pudo optimizar el índice de búsqueda de versículos: "), std::string::npos) << text.str();
}

TEST_F(BibleImport, ClosedLibraryFailsAfterReading) {
    (*app.state().db.lock())->reset();
    // File and metadata are valid here, so the empty database slot is what makes the import fail.
    auto out = import(write("a.xml", zefania(2)), meta("RV60"));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "la base de datos aún no está lista");
}

}  // namespace
}  // namespace orlenta
