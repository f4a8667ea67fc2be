/*
 * Pins the exact XML text a song is exported as. One test compares the whole document for a richly
 * filled song, so order and indentation count too; another shows which properties vanish when just
 * a title is set; the last checks character escaping on its own.
 */
#include <gtest/gtest.h>

#include "domain/openlyrics_writer.hpp"

namespace orlenta::openlyrics {
namespace {

TEST(OpenLyricsWriter, WritesEveryPropertyEscaped) {
    Song song;
    song.title = "Tú & \"yo\" <siempre>";
    song.alt_title = "Otro";
    // One string carries several authors: it is split at commas, pieces are trimmed and empty ones
    // dropped, which leaves two here. The apostrophe is not escaped.
    song.author = "Ana,, Luis O'Neil ";
    song.copyright = "© 2020";
    song.ccli = "123";
    song.key = "G";
    song.bpm = 96;
    song.tags = {"Gracia", "Cruz"};
    song.notes = "Lenta";
    song.verse_order = {"v1", "c1", "v1"};
    // A "---" line is left out of the export, so the first block becomes two lines around one
    // break, and the chorus, which holds nothing else, still gets an empty lines element. The
    // verse name is a letter for the kind plus the number.
    song.blocks = {{BlockKind::Verse, 1, {"Uno & dos", "---", "tres"}},
                   {BlockKind::Chorus, 1, {"---"}},
                   {BlockKind::PreChorus, 2, {"a"}},
                   {BlockKind::Other, 1, {"b"}}};
    EXPECT_EQ(build_openlyrics_xml(song),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<song xmlns=\"http://openlyrics.info/namespace/2009/song\" version=\"0.8\" createdIn=\"Orlenta\" modifiedIn=\"Orlenta\">\n"
              "  <properties>\n"
              "    <titles>\n"
              "      <title>Tú &amp; &quot;yo&quot; &lt;siempre&gt;</title>\n"
              "      <title>Otro</title>\n"
              "    </titles>\n"
              "    <authors>\n"
              "      <author>Ana</author>\n"
              "      <author>Luis O'Neil</author>\n"
              "    </authors>\n"
              "    <copyright>© 2020</copyright>\n"
              "    <ccliNo>123</ccliNo>\n"
              "    <verseOrder>v1 c1 v1</verseOrder>\n"
              "    <key>G</key>\n"
              "    <tempo type=\"bpm\">96</tempo>\n"
              "    <themes>\n"
              "      <theme>Gracia</theme>\n"
              "      <theme>Cruz</theme>\n"
              "    </themes>\n"
              "    <comments>\n"
              "      <comment>Lenta</comment>\n"
              "    </comments>\n"
              "  </properties>\n"
              "  <lyrics>\n"
              "    <verse name=\"v1\">\n"
              "      <lines>Uno &amp; dos<br/>tres</lines>\n"
              "    </verse>\n"
              "    <verse name=\"c1\">\n"
              "      <lines></lines>\n"
              "    </verse>\n"
              "    <verse name=\"p2\">\n"
              "      <lines>a</lines>\n"
              "    </verse>\n"
              "    <verse name=\"o1\">\n"
              "      <lines>b</lines>\n"
              "    </verse>\n"
              "  </lyrics>\n"
              "</song>\n");
}

TEST(OpenLyricsWriter, BareSongHasOnlyItsTitles) {
    Song song;
    song.title = "Sola";
    auto xml = build_openlyrics_xml(song);
    auto properties = xml.substr(xml.find("  <properties>"), xml.find("  <lyrics>") - xml.find("  <properties>"));
    EXPECT_EQ(properties, "  <properties>\n    <titles>\n      <title>Sola</title>\n    </titles>\n  </properties>\n");
}

TEST(OpenLyricsWriter, EscapesAmpersandFirst) {
    // The input already holds an entity, and its ampersand has to be escaped to survive as text.
    // Were ampersands replaced after the other characters, the one in a freshly made &lt; would be
    // escaped a second time.
    EXPECT_EQ(xml_escape("&lt; 'a' \"b\" <c> &"), "&amp;lt; 'a' &quot;b&quot; &lt;c&gt; &amp;");
}

}  // namespace
}  // namespace orlenta::openlyrics
