/*
 * Tests how OpenLP SQLite databases become songs, failures for single songs, or one error for the
 * whole read. The sample databases go through open_library(), so detection is covered too, while
 * the databases built here are handed straight to OpenLpReader. In the fixture make() must run
 * first, since it creates the file with the songs columns each test asks for; exec() then adds
 * rows over a connection of its own. The reader runs last and sees only what is on disk.
 */
#include <gtest/gtest.h>

#include "db/sqlite.hpp"
#include "services/import_engine/foreign_database.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/import_engine/openlp_reader.hpp"
#include "support/fake_app.hpp"
#include "expected_songs.hpp"

namespace orlenta::import_engine {
namespace {

using testing::ExpectedSong;

// Gives an empty list when the samples are absent or the read fails. EXPECT is used rather than
// ASSERT because ASSERT can only return from a void function, hence the explicit checks after it.
// The streamed error() is evaluated only when the expectation fails, so it is not called on a good
// result.
std::vector<ImportItem> read_sample(const std::string& name) {
    auto folder = testing::sample_folder("peer-samples/songs/openlp");
    if (!folder) return {};
    auto reader = open_library(*folder / name);
    EXPECT_TRUE(reader.has_value()) << reader.error().detail;
    if (!reader) return {};
    EXPECT_EQ((*reader)->source(), SongSource::OpenLp);
    auto items = (*reader)->read();
    EXPECT_TRUE(items.has_value()) << items.error().detail;
    return items ? std::move(*items) : std::vector<ImportItem>{};
}

TEST(OpenLpReader, ReadsTheSampleDatabases) {
    if (!testing::sample_folder("peer-samples/songs/openlp")) GTEST_SKIP() << "sample files absent";
    const std::vector<std::string> six = {"v1", "v2", "v3", "v4", "v5", "v6"};
    const std::vector<testing::ExpectedBlock> blocks = {
        {"v1", "Amazing Grace! how sweet the sound", 4}, {"v2", "’Twas grace that taught my heart to fear,", 4},
        {"v3", "Through many dangers, toils and snares", 4}, {"v4", "The Lord has promised good to me,", 4},
        {"v5", "Yes, when this heart and flesh shall fail,", 4}, {"v6", "When we’ve been there a thousand years,", 4}};
    // The older database yields no verse order, the newer one all six codes, with the same blocks
    // in both.
    testing::expect_songs(read_sample("songs-1.9.7.sqlite"), {{"Amazing Grace", {"John Newton"}, blocks, {}}});
    auto items = read_sample("songs-2.4.6.sqlite");
    testing::expect_songs(items, {{"Amazing Grace", {"John Newton"}, blocks, six}});
    EXPECT_EQ(std::get<NewSong>(items[0]).copyright, "Public Domain");
    // The source id joins the row id with an identity of the library, so only the row part can be
    // compared with a fixed value.
    EXPECT_EQ(source_id_row(*std::get<NewSong>(items[0]).source_id), "7");
}

// The tables that stay the same in these tests; make() adds songs, whose columns vary.
constexpr const char* kSchema =
    "CREATE TABLE authors (id INTEGER PRIMARY KEY, display_name TEXT);"
    "CREATE TABLE authors_songs (author_id INTEGER, song_id INTEGER);";

// CDATA lets the text hold markup characters unescaped, as long as it does not contain the closing
// "]]>".
std::string verse(const char* type, int label, const char* text) {
    return std::string("<verse type=\"") + type + "\" label=\"" + std::to_string(label) + "\"><![CDATA[" + text + "]]></verse>";
}

std::string lyrics(const std::string& verses) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><song version=\"1.0\"><lyrics>" + verses + "</lyrics></song>";
}

class OpenLpFixture : public ::testing::Test {
protected:
    // Rows go in through bound values, so lyrics keep their quotes.
    void make(const std::string& song_columns) {
        auto conn = db::Connection::open(file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
        // The columns are declared without a type, so SQLite stores each value with the type it
        // was given. The tests for a number or a blob in a text column depend on this.
        ASSERT_TRUE(conn.exec(std::string(kSchema) + "CREATE TABLE songs (id INTEGER PRIMARY KEY, " + song_columns + ")"));
    }
    // Runs a single statement, with values[0] bound to ?1, since SQLite counts parameters from 1.
    // The file is opened without the create flag, so make() must have run. A failed ASSERT here
    // leaves only this helper, and the calling test goes on.
    void exec(const std::string& sql, std::vector<std::optional<std::string>> values = {}) {
        auto conn = db::Connection::open(file(), SQLITE_OPEN_READWRITE).value();
        auto stmt = conn.prepare(sql).value();
        for (std::size_t i = 0; i < values.size(); ++i) stmt.bind(static_cast<int>(i + 1), values[i]);
        ASSERT_TRUE(stmt.run());
    }
    std::filesystem::path file() const { return dir.path() / "songs.sqlite"; }
    testing::TempDir dir;
};

TEST_F(OpenLpFixture, AuthorsVerseOrderAndFailures) {
    make("title, alternate_title, lyrics, verse_order, copyright, ccli_number");
    exec("INSERT INTO authors VALUES (1, 'Zoe'), (2, 'Ana'), (3, '   '), (4, NULL), (5, ' Luis ')");
    // Authors 3 and 4 have a blank and a NULL name and vanish from song 1. The other two come back
    // as Ana, Zoe although their ids run the other way. The link to song 99 has no song behind it
    // and must do no harm.
    exec("INSERT INTO authors_songs VALUES (1, 1), (2, 1), (3, 1), (4, 1), (5, 2), (5, 99)");
    exec("INSERT INTO songs VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6)",
         {"Gloria", " ", lyrics(verse("v", 1, "Uno\nDos") + verse("c", 1, "{b}Coro{/b}") + verse("v", 2, "Tres")),
          "V1 C V2 C1 B1", "  ", "123"});
    // Without a title the song takes its first lyric line, "Primera", and not the alternate title,
    // which stays in its own field.
    exec("INSERT INTO songs VALUES (2, NULL, 'Otro', ?1, NULL, 'PD', NULL)", {lyrics(verse("v", 1, "Primera"))});
    // Unreadable lyrics cost only this song: it becomes a failure in its place in the list, and
    // the songs after it are still read.
    exec("INSERT INTO songs VALUES (3, 'Rota', NULL, ?1, NULL, NULL, NULL)", {"<song><lyrics></song>"});
    exec("INSERT INTO songs VALUES (4, 'Vacía', NULL, NULL, NULL, NULL, NULL)");
    exec("INSERT INTO songs VALUES (5, 'En blanco', NULL, ' ', NULL, NULL, NULL)");
    auto items = OpenLpReader(file()).read();
    ASSERT_TRUE(items.has_value()) << items.error().detail;
    ASSERT_EQ(items->size(), 5u);
    // Item 2 is left out because it holds an ImportFailure, which is checked on its own below.
    testing::expect_songs({(*items)[0], (*items)[1], (*items)[3], (*items)[4]}, {
        {"Gloria", {"Ana", "Zoe"}, {{"v1", "Uno", 2}, {"c1", "Coro", 1}, {"v2", "Tres", 1}}, {"v1", "c1", "v2", "c1"}},
        {"Primera", {"Luis"}, {{"v1", "Primera", 1}}, {}},
        {"Vacía", {}, {}, {}, kNoLyricsText},
        {"En blanco", {}, {}, {}, kNoLyricsText},
    });
    const auto& first = std::get<NewSong>((*items)[0]);
    EXPECT_EQ(first.alt_title, std::nullopt);
    EXPECT_EQ(first.copyright, std::nullopt);
    EXPECT_EQ(first.ccli, "123");
    EXPECT_EQ(first.source, SongSource::OpenLp);
    EXPECT_EQ(first.source_id, library_source_id(1, library_identity(file())));
    EXPECT_EQ(std::get<NewSong>((*items)[1]).alt_title, "Otro");
    const auto* broken = std::get_if<ImportFailure>(&(*items)[2]);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->title, "Rota");
    EXPECT_TRUE(broken->reason.starts_with("XML inválido: ")) << broken->reason;
}

// Overload for labels that are not plain numbers, such as "1a".
std::string verse(const char* type, const char* label, const char* text) {
    return std::string("<verse type=\"") + type + "\" label=\"" + label + "\"><![CDATA[" + text + "]]></verse>";
}

// A song kept the way the sample databases keep theirs, with each verse split into lettered parts,
// in OpenLP's own verse format and as OpenLyrics.
TEST_F(OpenLpFixture, AVerseInLetteredPartsIsShownOncePerMention) {
    make("title, lyrics, verse_order");
    // Parts 1a and 1b have two lines each and join into one v1 of four lines, and verse 2 does the
    // same.
    auto own = lyrics(verse("v", "1a", "Señor mi Dios, al contemplar los cielos\nEl firmamento y las estrellas mil") +
                      verse("v", "1b", "Al oír tu voz en los potentes truenos\nY ver brillar al sol en su cenit") +
                      verse("c", "1", "Mi corazón entona la canción\nCuán grande es Él") +
                      verse("v", "2a", "Al recorrer los montes y los valles\nY ver las bellas flores al pasar") +
                      verse("v", "2b", "Al escuchar el canto de las aves\nY el murmurar del claro manantial"));
    auto openlyrics = std::string(
        "<song xmlns=\"http://openlyrics.info/namespace/2009/song\"><lyrics>"
        "<verse name=\"v1a\"><lines>Señor mi Dios<br/>El firmamento</lines></verse>"
        "<verse name=\"v1b\"><lines>Al oír tu voz<br/>Y ver brillar</lines></verse>"
        "<verse name=\"c1\"><lines>Mi corazón</lines></verse>"
        "<verse name=\"v2a\"><lines>Al recorrer<br/>Y ver</lines></verse>"
        "<verse name=\"v2b\"><lines>Al escuchar<br/>Y el murmurar</lines></verse></lyrics></song>");
    exec("INSERT INTO songs VALUES (1, 'Cuán grande es Él', ?1, 'V1a V1b C1 V2a V2b C1')", {own});
    // The same lyrics column may hold an OpenLyrics document. Here the order says "c" while the
    // verse is named c1, and both must meet in the same block.
    exec("INSERT INTO songs VALUES (2, 'Cuán grande', ?1, 'v1a v1b c v2a v2b c')", {openlyrics});
    auto items = OpenLpReader(file()).read();
    ASSERT_TRUE(items.has_value()) << items.error().detail;
    const std::vector<std::string> order = {"v1", "c1", "v2", "c1"};
    testing::expect_songs(*items, {
        {"Cuán grande es Él", {}, {{"v1", "Señor mi Dios, al contemplar los cielos", 4}, {"c1", "Mi corazón entona la canción", 2},
          {"v2", "Al recorrer los montes y los valles", 4}}, order},
        {"Cuán grande", {}, {{"v1", "Señor mi Dios", 4}, {"c1", "Mi corazón", 1}, {"v2", "Al recorrer", 4}}, order},
    });
}

// Brackets of any length in lyrics are read once: the songs import, or fail on their own size.
TEST_F(OpenLpFixture, LongBracketsInLyricsAreText) {
    make("title, lyrics");
    // The short "[G]" is removed as a chord, but this bracket is too long to be one and stays in
    // the line.
    auto chord_like = "[C" + std::string(10000, 'm') + "]";
    exec("INSERT INTO songs VALUES (1, 'Acordes', ?1)", {lyrics(verse("v", 1, ("[G]Gloria " + chord_like).c_str()))});
    // A million digits pass the limit of 50000 characters, so this song fails while the read as a
    // whole succeeds.
    exec("INSERT INTO songs VALUES (2, 'Cifras', ?1)", {lyrics(verse("v", 1, ("[" + std::string(1000000, '7') + "]").c_str()))});
    auto items = OpenLpReader(file()).read();
    ASSERT_TRUE(items.has_value()) << items.error().detail;
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(std::get<NewSong>((*items)[0]).blocks, (std::vector<LyricBlock>{{BlockKind::Verse, 1, {"Gloria " + chord_like}}}));
    EXPECT_EQ(std::get<ImportFailure>((*items)[1]), (ImportFailure{"Cifras", "La letra admite hasta 50000 caracteres"}));
}

TEST_F(OpenLpFixture, OlderSongsTableWithoutOptionalColumns) {
    make("title, lyrics");
    exec("INSERT INTO songs VALUES (5, 'Antigua', ?1)", {lyrics(verse("v", 1, "Letra"))});
    auto items = OpenLpReader(file()).read();
    ASSERT_TRUE(items.has_value()) << items.error().detail;
    testing::expect_songs(*items, {{"Antigua", {}, {{"v1", "Letra", 1}}, {}}});
}

TEST_F(OpenLpFixture, BrokenDatabasesStopTheRead) {
    // Each case ends the whole read with an Sqlite error, unlike bad XML, which fails one song.
    // The last two rows store an integer as title and a blob as lyrics.
    struct Case {
        std::string columns, row;
    } cases[] = {
        {"lyrics", ""},                                      // no title
        {"title", ""},                                       // no lyrics
        {"title, lyrics", "INSERT INTO songs VALUES (1, 7, '')"},  // number as title
        {"title, lyrics", "INSERT INTO songs VALUES (1, 'a', x'00')"},
    };
    for (const auto& c : cases) {
        // make() issues plain CREATE TABLE statements, which would fail on the tables left by the
        // previous case.
        std::filesystem::remove(file());
        make(c.columns);
        if (!c.row.empty()) exec(c.row);
        auto items = OpenLpReader(file()).read();
        ASSERT_FALSE(items.has_value()) << c.columns << " " << c.row;
        EXPECT_EQ(items.error().kind, ImportError::Kind::Sqlite);
    }
}

}  // namespace
}  // namespace orlenta::import_engine
