/*
 * Runs RTF strings through the converter, then writes small lyric files into a temporary folder
 * and reads them back through the same library opening call the importer offers. The converter is
 * checked alone first, so a failure in the folder tests alone points at file selection, character
 * decoding, titles or the cutting into sections. The folder tests share a fixture: files have to
 * be written before the folder is read, because opening and reading happen in one step. The last
 * test needs sample data and skips itself without it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "db/song_import_repo.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/import_engine/rtf_text.hpp"
#include "services/import_engine/text_files_reader.hpp"
#include "support/fake_app.hpp"
#include "expected_songs.hpp"

namespace orlenta::import_engine {
namespace {

TEST(RtfToText, Conversions) {
    struct Case {
        const char* rtf;
        const char* text;
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}{\*\generator Riched20;}\f0 Uno\par Dos\par})", "Uno\nDos"},
        {R"({\rtf1 Uno\par\par\par\par Dos})", "Uno\n\nDos"},
        {R"({\rtf1 Se\'f1or \'e1 \'93x\'94})", "Señor á \u201Cx\u201D"},
        {R"({\rtf1 caf\u233?s})", "cafés"},
        {R"({\rtf1\uc0 caf\u233 s})", "cafés"},
        {R"({\rtf1\uc2 caf\u233??s})", "cafés"},
        {R"({\rtf1 a\u233\par b})", "aéb"},
        // Two in a row without substitutes: the second falls as the first one's substitute.
        {R"({\rtf1 x\u241\u243 yz})", "xñz"},
        {R"({\rtf1 \u-3913?})", "\uF0B7"},
        {R"({\rtf1 a\~\tab  b})", "a b"},
        {R"({\rtf1 a{\*\unknown hidden {nested}}b})", "ab"},
        {R"({\rtf1 \emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet})", "\u2014\u2013\u2018\u2019\u201C\u201D\u2022"},
        {R"({\rtf1 \{a\}\\ b\_c})", "{a}\\ b-c"},
        {R"({\rtf1 {\info{\title T}}{\pict 0102}visible})", "visible"},
        {R"({\rtf1 a}}} b{)", "a b"},
        {R"({\rtf1 a\'e)", "a\x0E"},
        {R"({\rtf1 a\'zz b})", "a b"},
        {"  \n{\\rtf1 lead\\par}", "lead"},
        {R"({\rtf1 \b bold\b0  \fs24 text\line next\page end\)", "bold text\nnext\nend"},
        // Not RTF: only normalised.
        {"Uno\r\nDos\rTres\u00A0\u00A0cuatro\n\n\n\nCinco  ", "Uno\nDos\nTres cuatro\n\nCinco"},
        {"{\\RTF1 no}", "{\\RTF1 no}"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed RTF tells which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(rtf_to_text(c.rtf), c.text) << c.rtf;
}

class TextFiles : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        auto path = dir.path() / name;
        // Binary mode keeps \r\n and non-UTF-8 bytes exactly as given. The temporary stream closes
        // at the end of the statement, so the bytes are on disk before a reader opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::vector<ImportItem> read_folder() {
        auto reader = open_library(dir.path());
        EXPECT_TRUE(reader);
        // EXPECT_TRUE does not stop the function, so this return keeps the empty result from being
        // dereferenced.
        if (!reader) return {};
        EXPECT_EQ((*reader)->source(), SongSource::EasyWorship);
        return (*reader)->read().value();
    }
    testing::TempDir dir;
};

TEST_F(TextFiles, EachFileIsOneSongCutAtBlankLines) {
    // Mixed line endings still give one section per block. The label lines become c1 and v2 and
    // are not counted as lyrics, and the unlabelled last block continues from v2 as v3.
    write("a.txt", "Coro\nCanta\r\nAleluya\r\n\r\n\r\nVerso 2:\nSegunda\n\nSin etiqueta\n");
    write("b.rtf", R"({\rtf1{\fonttbl{\f0 Arial;}} Primera l\'ednea\par\par Otra})");
    write("c.TXT", "Se\xF1or, t\xFA eres \x93santo\x94");  // Windows-1252
    write("d.txt", "Señor, tú eres “santo”");
    // Whitespace alone still yields an entry, one that carries an error text instead of sections.
    write("e.txt", " \n\t\n");
    write("   .txt", "Primera línea\nsegunda");
    write("ignored.doc", "x");
    // Seven files give six entries: the .doc is left out, while the upper-case .TXT is accepted.
    testing::expect_songs(read_folder(), {
        {"Primera línea", {}, {{"v1", "Primera línea", 2}}, {}},
        {"a", {}, {{"c1", "Canta", 2}, {"v2", "Segunda", 1}, {"v3", "Sin etiqueta", 1}}, {}},
        {"b", {}, {{"v1", "Primera línea", 1}, {"v2", "Otra", 1}}, {}},
        {"c", {}, {{"v1", "Señor, tú eres “santo”", 1}}, {}},
        {"d", {}, {{"v1", "Señor, tú eres “santo”", 1}}, {}},
        {"e", {}, {}, {}, "la canción no contiene letra"},
    });
}

TEST_F(TextFiles, StemsAreTheSourceIdAndBlankStemsTakeTheFirstLine) {
    write("   .txt", "Primera línea\nsegunda");
    auto items = read_folder();
    ASSERT_EQ(items.size(), 1u);
    const auto& song = std::get<NewSong>(items[0]);
    EXPECT_EQ(song.title, "Primera línea");
    // Only the title falls back to the first line; the id keeps the three spaces of the stem.
    EXPECT_EQ(song.source_id, "file:   ");
    EXPECT_EQ(song.source, SongSource::EasyWorship);
}

// The lyrics EasyWorship 6 keeps as RTF, one file each (written at run time from the shared
// sample database).
TEST_F(TextFiles, ReadsEasyWorshipRtfLyrics) {
    auto data = testing::sample_folder("peer-samples/songs/easyworship/ew6/Databases/Data");
    if (!data) GTEST_SKIP() << "sample files absent";
    auto conn = song_import_repo::open_foreign(*data / "SongWords.db");
    ASSERT_TRUE(conn);
    auto stmt = conn->prepare("SELECT song_id, words FROM word ORDER BY song_id").value();
    while (stmt.step().value()) write("song" + std::to_string(stmt.int64(0)) + ".rtf", stmt.text(1));
    // The three verses of song2 open with the same line and must still stay separate sections.
    testing::expect_songs(read_folder(), {
        {"song1", {}, {{"v1", "Amazing grace how sweet the sound,", 4}, {"v2", "T'was grace that taught my heart to fear,", 4}, {"v3", "Through many dangers, toil and snares,", 4}, {"v4", "When we've been there ten thousand years", 4}}, {}},
        {"song2", {}, {{"c1", "O the beautiful garden, the garden of prayer,", 4}, {"v1", "There's a garden where Jesus is waiting,", 4}, {"v2", "There's a garden where Jesus is waiting,", 4}, {"v3", "There's a garden where Jesus is waiting,", 4}}, {}},
        // Unicode escapes with their substitutes (ø, å, æ); an unnumbered "Chorus" counts on.
        {"song3", {}, {{"v1", "Vi pløjed og vi så'de", 8}, {"c1", "Alle gode gaver", 4}, {"v2", "Han er jo den, hvis vilje", 8}, {"c2", "Alle gode gaver", 4}, {"v3", "Ja, tak, du kære Fader,", 8}, {"c3", "Alle gode gaver", 4}}, {}},
    });
}

}  // namespace
}  // namespace orlenta::import_engine
