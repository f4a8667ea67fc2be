/*
 * Tests the path from OpenLyrics XML to imported songs, and the text helpers that OpenLP lyrics
 * use as well. Sample folders are read through open_library() and compared with tables of expected
 * songs; small documents go straight to the parsers; files written to a temporary directory
 * exercise the reader's handling of single files. The helpers turn verse names and order codes
 * into block codes and strip formatting tags and chord marks. The chord matcher is also compared
 * with a regular expression over many generated texts. Tests that need a sample folder skip
 * themselves when it is absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>

#include "base/unicode_text.hpp"
#include "services/import_engine/library_formats.hpp"
#include "services/import_engine/openlyrics_reader.hpp"
#include "services/import_engine/source_files.hpp"
#include "support/fake_app.hpp"
#include "expected_songs.hpp"

namespace orlenta::import_engine {
namespace {

using testing::ExpectedSong;

// Failures are recorded with EXPECT and answered with an empty list, because ASSERT cannot be used
// in a function that returns a value. The comparison in the caller then has nothing to match.
std::vector<ImportItem> read_sample_folder(const std::filesystem::path& folder) {
    auto reader = open_library(folder);
    EXPECT_TRUE(reader.has_value());
    if (!reader) return {};
    EXPECT_EQ((*reader)->source(), SongSource::OpenLyrics);
    auto items = (*reader)->read();
    EXPECT_TRUE(items.has_value());
    return items ? std::move(*items) : std::vector<ImportItem>{};
}

TEST(OpenLyricsReader, ReadsThePublicDomainHymns) {
    auto folder = testing::sample_folder("openlyrics/songs");
    if (!folder) GTEST_SKIP() << "sample files absent";
    const std::vector<std::string> v1234 = {"v1", "v2", "v3", "v4"};
    // Each row holds the title, the authors, the blocks as code, first line and number of lines,
    // and last the verse order, empty when none is expected. Rows follow the order in which the
    // files are read and not that of the titles, so a new sample file needs its row at the right
    // place.
    testing::expect_songs(read_sample_folder(*folder), {
        {"A Mighty Fortress is Our God", {"Martin Luther"}, {{"v1", "A mighty fortress is our God, a Bulwark never failing;", 5}, {"v2", "Did we in our own strength confide, our striving would be losing;", 5}, {"v3", "And though this world with devils filled should threaten to undo us;", 5}, {"v4", "That Word above all earthly pow'r, no thanks to them abideth;", 5}}, v1234},
        {"All Hail The Power Of Jesus' Name", {"Edward Perronet", "John Rippon", "Oliver Holden"}, {{"v1", "All hail the pow’r of Jesus’ name! Let angels prostrate fall;", 3}, {"v2", "Ye chosen seed of Israel’s race, Ye ransomed from the fall,", 3}, {"v3", "Let every kindred, every tribe On this terrestrial ball", 3}, {"v4", "O that with yonder sacred throng We at His feet may fall", 3}}, v1234},
        {"Amazing Grace", {"John Newton"}, {{"v1", "Amazing grace how sweet the sound that saved a wretch like me;", 2}, {"v2", "Twas grace that taught my heart to fear, and grace my fears relieved;", 2}, {"v3", "Through many dangers, toils, and snares I have already come;", 2}, {"v4", "When we've been there ten thousand years bright shining as the sun;", 2}}, {}},
        {"And Can It Be", {"Lindell Cooley"}, {{"v1", "And can be that I should gain,", 6}, {"c1", "Amazing love, how can it be", 2}, {"v2", "Long my imprisoned spirit lay,", 6}, {"v3", "No condemnation now I dread,", 6}}, {"v1", "c1", "v2", "c1", "v3", "c1"}},
        {"Are You Washed", {"Elisha Hoffman"}, {{"v1", "Have you been to Jesus for the cleansing power?", 4}, {"v2", "Are you walking daily by the Savior’s side?", 4}, {"v3", "When the Bridegroom cometh, will your robes be white?", 4}, {"v4", "Lay aside your garments that are stained with sin", 4}, {"c1", "Are you washed in the blood,", 4}}, {"v1", "c1", "v2", "c1", "v3", "c1", "v4", "c1"}},
        {"Be Thou My Vision", {"Elanor H. Hull"}, {{"v1", "Be Thou my Vision, O Lord of my heart,", 4}, {"v2", "Be Thou my wisdom, be Thou my true Word,", 4}, {"v3", "Riches I heed not, nor man's empty praise,", 4}, {"v4", "High King of heaven my victory won,", 4}}, {}},
        {"Christ Arose", {"Robert Lowry", "1874"}, {{"v1", "Low in the grave He lay, Jesus my Savior!", 2}, {"c1", "(Spirited!) Up from the grave He arose,", 5}, {"v2", "Vainly they watch His bed, Jesus my Savior!", 2}, {"v3", "Death cannot keep his prey, Jesus my Savior!", 2}}, {"v1", "c1", "v2", "c1", "v3", "c1"}},
        {"Come Thou Fount", {"Robert Robinson", "John Wyeth"}, {{"v1", "Come, Thou Fount of every blessing, Tune my heart to sing Thy grace;", 4}, {"v2", "Here I raise mine Ebenezer, Hither by Thy great help I come;", 4}, {"v3", "Oh to grace how great a debtor, Daily I'm constrained to be;", 4}}, {}},
        {"Crown Him With Many Crowns", {"Godfrey Thring", "Matthew Bridges"}, {{"v1", "Crown Him with many crowns, the Lamb upon His throne;", 4}, {"v2", "Crown Him the Lord of life, who triumphed o’er the grave;", 4}, {"v3", "Crown Him the Lord of love, behold His hands and side;", 4}}, {}},
        {"Great Is Thy Faithfulness", {"Thomas O. Chisholm"}, {{"v1", "Great is Thy faithfulness, O God my Father,", 4}, {"c1", "Great is Thy faithfulness! Great is Thy faithfulness!", 4}, {"v2", "Summer and winter and springtime and harvest,", 4}, {"v3", "Pardon for sin and a peace that endureth,", 4}}, {}},
        {"הבה נגילה", {}, {{"v1", "הבה נגילה", 9}, {"c1", "הבה נרננה", 9}, {"b1", "!עורו, עורו אחים", 12}}, {}},
        {"He Leadeth Me", {"Joseph Gilmore", "William B. Bradbury"}, {{"v1", "He leadeth me! O blessed thought! O words with heavenly comfort fraught!", 2}, {"v2", "Lord, I would clasp Thy hand in mine, Nor ever murmur nor repine,", 2}, {"v3", "And when my task on earth is done, When by Thy grace the victory's won,", 2}, {"c1", "He leadeth me, He leadeth me; By His own hand He leadeth me:", 2}}, {"v1", "c1", "v2", "c1", "v3", "c1"}},
        {"Holy Holy Holy", {"E.L. Ashford"}, {{"v1", "Holy, holy, holy, Lord God Almighty,", 4}, {"v2", "Holy, holy, holy, all the saints adore Thee,", 4}, {"v3", "Holy, holy, holy, though the darkness hide Thee,", 4}, {"v4", "Holy, holy, holy, Lord God Almighy,", 4}}, {}},
        {"How Firm A Foundation", {}, {{"v1", "How firm a foundation, ye saints of the Lord,", 4}, {"v2", "\"Fear not, I am with thee, O be not dismayed,", 4}, {"v3", "\"When through the deep waters I call thee to go,", 4}, {"v4", "\"When through fiery trials thy pathway shall lie,", 4}, {"v5", "\"The soul that on Jesus hath leaned for repose,", 4}}, {"v1", "v2", "v3", "v4", "v5"}},
        {"How Great Thou Art", {}, {{"v1", "Oh Lord my God, when I in awesome wonder", 4}, {"v2", "When through the woods, and forest glades I wander,", 4}, {"v3", "And when I think that God, His Son not sparing", 4}, {"v4", "When Christ shall come with shout of acclamation", 4}, {"c1", "Then sings my soul my Savior God to Thee,", 4}}, {"v1", "c1", "v2", "c1", "v3", "c1", "v4", "c1", "c1"}},
        {"I Have Decided To Follow Jesus", {}, {{"v1", "I have decided to follow Jesus,", 4}, {"v2", "The world behind me, the cross before me,", 4}, {"v3", "Though none go with me, still I will follow,", 4}}, {"v1", "v2", "v3"}},
        {"In The Garden", {"C. Austin Miles"}, {{"v1", "I come to the garden alone, While the dew is still on the roses;", 2}, {"c1", "And He walks with me, and He talks with me,", 4}, {"v2", "He speaks, and the sound of His voice Is so sweet the birds hush their singing;", 2}, {"v3", "I'd stay in the garden with Him, Though the night around me be falling;", 2}}, {"v1", "c1", "v2", "c1", "v3", "c1"}},
        {"It Is Well With My Soul", {"Horatio Spafford", "Philip Bliss"}, {{"v1", "When peace like a river attendeth my way,", 4}, {"c1", "It is well, (it is well,)", 3}, {"v2", "Though Satan should buffet, though trials should come,", 4}, {"v3", "My sin, oh the bliss of this glorious thought!", 4}, {"v4", "And, Lord, haste the day when my faith shall be sight,", 4}}, {"v1", "c1", "v2", "c1", "v3", "c1", "v4", "c1"}},
        {"Jesus Loves Even Me", {}, {{"v1", "I am so glad that our Father in heaven", 4}, {"v2", "Tho' I forget Him and wander away,", 4}, {"v3", "O if there's only one song I can sing", 4}, {"c1", "I am so glad that Jesus loves me,", 4}}, {"v1", "c1", "v2", "c1", "v3", "c1"}},
        {"Leaning On The Everlasting Arms", {}, {{"v1", "What a fellowship, what a joy divine! Leaning on the everlasting arms;", 2}, {"v2", "O how sweet to walk in this pilgrim way, Leaning on the everlasting arms;", 2}, {"v3", "What have I do dread? What have I to fear? Leaning on the everlasting arms;", 2}, {"c1", "Leaning, leaning, Safe and secure from all alarms;", 2}}, {"v1", "c1", "v2", "c1", "v3", "c1"}},
        {"Man Of Sorrows", {}, {{"v1", "Man of Sorrows, what a name! For the Son of God, Who came", 2}, {"v2", "Bearing shame and scoffing rude, In my place condemned He stood;", 2}, {"v3", "Guilty, vile, and helpless we; Spotless Lamb of God was He;", 2}, {"v4", "Lifted up was He to die; \"It is finished!\" was His cry;", 2}, {"v5", "When He comes, our glorious King, All His ransomed home to bring,", 2}}, {}},
        {"Nothing But The Blood", {"Robert Lowry"}, {{"v1", "What can wash away my sin? Nothing but the blood of Jesus;", 2}, {"c1", "Oh precious is the flow,", 4}, {"v2", "For my pardon this I see, nothing but the blood of Jesus;", 2}, {"v3", "This is all my hope and peace, nothing but the blood of Jesus;", 2}}, {"v1", "c1", "v2", "c1", "v3", "c1"}},
        {"Since I Have Been Redeemed", {"Edwin O. Excell"}, {{"v1", "I have a song I love to sing, since I have been redeemed;", 2}, {"c1", "Since I have been redeemed, since I have been redeemed I will glory in His name;", 2}, {"v2", "I have a Christ Who satisfies, since I have been redeemed;", 2}, {"v3", "I have a witness bright and clear, since I have been redeemed;", 2}, {"v4", "I have a home prepared for me, since I have been redeemed;", 2}}, {}},
        {"Standing On The Promises", {}, {{"v1", "Standing on the promises of Christ, my King!", 4}, {"v2", "Standing on the promises that cannot fail,", 4}, {"v3", "Standing on the promises, I now can see", 4}, {"v4", "Standing on the promises of Christ the Lord,", 4}, {"v5", "Standing on the promises, I cannot fall,", 4}, {"c1", "Standing, standing,", 4}}, {"v1", "v2", "v3", "c1", "v4", "c1", "v5", "c1"}},
        {"The Old Rugged Cross", {"George Bennard"}, {{"v1", "On a hill far away stood an old rugged cross, The emblem of suff'ring and shame;", 2}, {"c1", "So I'll cherish the old rugged cross,", 4}, {"v2", "Oh that old rugged cross, so despised by the world, Has a wondrous attraction for me;", 2}, {"v3", "In the old rugged cross, stained with blood so divine, A wondrous beauty I see;", 2}, {"v4", "To the old rugged cross I will ever be true, Its shame and reproach gladly bear;", 2}}, {}},
        {"The Solid Rock", {}, {{"v1", "My hope is built on nothing less than Jesus' blood and righteousness;", 2}, {"v2", "When darkness veils His lovely face, I rest on His unchanging grace.", 2}, {"v3", "His oath, His covenant, His blood support me in the whelming flood;", 2}, {"v4", "When He shall come with trumpet sound, O may I then in Him be found;", 2}, {"c1", "On Christ, the solid rock I stand;", 3}}, {"v1", "c1", "v2", "c1", "v3", "c1", "v4", "c1"}},
        {"What A Friend We Have In Jesus", {"Joseph M. Scriven", "Charles C. Convers"}, {{"v1", "What a friend we have in Jesus, All ours sins and griefs to bear;", 4}, {"v2", "Have we trials and temptations? Is there trouble anywhere?", 4}, {"v3", "Are we weak and heavy laden, Cumbered with a load of care?", 4}}, {}},
        {"When We All Get To Heaven", {"Eliza E. Hewitt", "Emily D. Wilson"}, {{"v1", "Sing the wondrous love of Jesus, Sing His mercy and His grace;", 2}, {"c1", "When we all get to heaven, What a day of rejoicing that will be;", 2}, {"v2", "While we walk the pilgrim pathway, Clouds will over spread the sky;", 2}, {"v3", "Let us then be true and faithful, Trusting serving everyday;", 2}, {"v4", "Onward to the prize before us, Soon His beauty we'll behold;", 2}}, {}},
    });
}

// Each code of a sample file's verseOrder that is the name of one of its verse elements comes
// through as the block that element became ("c" names the verse named c, chorus 1).
TEST(OpenLyricsReader, VerseOrdersNameTheBlocksTheirFilesName) {
    auto folder = testing::sample_folder("openlyrics/songs");
    if (!folder) GTEST_SKIP() << "sample files absent";
    auto items = read_sample_folder(*folder);
    // Items and paths are paired by index below, which works only while this listing and the
    // folder reader give the files in the same order. The size check that follows catches a
    // missing item but not a different order.
    auto paths = list_files_with_extensions(*folder, {"xml"}).value();
    ASSERT_EQ(items.size(), paths.size());
    // The raw text is searched with patterns instead of the parser, so that the expected values do
    // not come from the code under test. The verse pattern needs name to be the first attribute of
    // the element.
    const std::regex order_element("<verseOrder>([^<]*)</verseOrder>"), verse_name("<verse name=\"([^\"]*)\"");
    std::size_t ordered = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].filename().string());
        // The matches below keep iterators into this string, so it must stay alive and unchanged
        // until the end of the loop body.
        auto text = read_song_file(paths[i]).value();
        auto document = parse_openlyrics(text).value();
        std::vector<std::string> names;
        for (std::sregex_iterator it(text.begin(), text.end(), verse_name), end; it != end; ++it) names.push_back((*it)[1]);
        // Equal counts let names[k] stand for document.blocks[k]. Were a verse dropped or joined
        // at this stage, every later index would point to the wrong block.
        ASSERT_EQ(names.size(), document.blocks.size());
        std::smatch order;
        std::vector<std::string> wanted, stored;
        if (std::regex_search(text, order, order_element)) {
            auto codes = order[1].str();
            for (auto code : text::split_whitespace(codes)) {
                auto named = std::find(names.begin(), names.end(), code);
                // Codes that name no verse are passed over, as the reader drops them too. The
                // first line of the block is kept instead of its code, so the comparison does not
                // depend on how codes are written.
                if (named != names.end()) wanted.push_back(document.blocks[named - names.begin()].lines.front());
            }
        }
        const auto& song = std::get<NewSong>(items[i]);
        // One code per block, in the same order, so a position in codes is also a position in
        // song.blocks.
        auto codes = lyrics::block_order_codes(song.blocks);
        for (const auto& code : song.verse_order) {
            auto block = std::find(codes.begin(), codes.end(), code);
            ASSERT_NE(block, codes.end()) << code;
            stored.push_back(song.blocks[block - codes.begin()].lines.front());
        }
        EXPECT_EQ(stored, wanted);
        ordered += wanted.empty() ? 0 : 1;
    }
    // Keeps the test from passing without having compared anything: sixteen files have an order
    // that names at least one of their verses, the same number as the rows with a verse order in
    // the table of hymns above.
    EXPECT_EQ(ordered, 16u);
}

TEST(OpenLyricsReader, ReadsTheFormatExamples) {
    auto folder = testing::sample_folder("openlyrics/examples");
    if (!folder) GTEST_SKIP() << "sample files absent";
    // Songs with equal titles stay separate items, and an author who is expected twice in one song
    // shows that repeated names are not merged.
    testing::expect_songs(read_sample_folder(*folder), {
        // Two verses named v1 become one; the empty "emptyline" verse is dropped; the verse
        // order keeps only codes of blocks that exist, and both "c" and "c1" name chorus 1.
        {"Amazing Grace", {"John Newton", "Chris Rice", "Richard Wagner", "František Foo"}, {{"v1", "Amazing grace how sweet the sound that saved a wretch like me;", 4}, {"c1", "Line content.", 1}, {"v2", "Amazing grace how sweet the sound that saved a wretch like me;", 5}, {"e1", "This is text of ending.", 1}}, {"v1", "v2", "c1", "c1"}},
        {"Amazing Grace", {}, {{"v1", "Amazing grace! How sweet the sound", 4}}, {}},
        // Empty format tags are not line breaks: only a self-closing br is.
        {"Jezu Kriste, štědrý kněže", {"M. Jan Hus"}, {{"v1", "Jezu Kriste, štědrý kněže,", 4}, {"v2", "Ty jsi v světě, bydlil s námi,", 4}, {"v3", "Ó, Tvá dobroto důstojná", 4}, {"v4", "Ráčils nás sám zastoupiti,", 4}, {"v5", "Ó, křesťané, z bludů vstaňme,", 4}, {"v6", "ChválabudižBohuOtci,", 4}}, {}},
        {"Laboratory rat", {"Gellért Gyuris"}, {{"v1", "Lorem ipsum dolor sit amet,", 3}, {"v2", "Accumsan eget neque.", 7}}, {"v1", "v2"}},
        {"Amazing Grace", {}, {{"v1", "Amazing grace how sweet the sound", 2}}, {}},
        {"Testing 0.8 to 0.9 converting", {"Gellért Gyuris"}, {{"v1", "Testing 0.8.", 1}, {"v2", "A Te nevedben mi együtt vagyunk.", 4}, {"v3", "A Te nevedben mi együtt vagyunk.", 4}, {"v4", "‖: A-a-alleluja, dicsőség a mennyben Istenünknek,", 5}}, {"v1", "v2", "v3", "v4"}},
        {"Testing 0.9", {"Csiszér László", "Flach Ferenc", "Flach Ferenc", "Majoros Ildikó", "Gellért Gyuris"}, {{"v1", "Testing 0.9.", 1}}, {"v1"}},
        {"A kapudat nyisd meg", {"ismeretlen"}, {{"v1", "A kapudat nyisd meg, Jézusnak nyisd meg, jön, közeledik.", 3}}, {"v1"}},
    });
}

TEST(OpenLyricsReader, ReadsAnotherProgramsFiles) {
    auto folder = testing::sample_folder("peer-samples/songs/openlyrics");
    if (!folder) GTEST_SKIP() << "sample files absent";
    // This row and the next each serve two files. Chords given as elements leave no trace in the
    // lines, so files that differ only in their chords read alike.
    const ExpectedSong chords = {"Amazing Grace", {}, {{"v1", "Amazing grace, how sweet the sound", 2}}, {}};
    const ExpectedSong the_chords = {"Amazing Grace", {}, {{"v1", "The Amazing grace, how sweet the sound", 3}}, {}};
    // In the last song the chords are typed into the text as "[D]" and "[Ami]", and they stay
    // there. Bracketed marks are taken out of OpenLP's own verse format, not out of OpenLyrics
    // lines.
    testing::expect_songs(read_sample_folder(*folder), {
        {"Amazing Grace", {}, {{"v1", "Amazing grace how sweet the sound", 2}}, {}},
        {"Amazing Grace", {}, {{"v1", "Amazing grace, how sweet the sound", 4}}, {}},
        {"Amazing Grace", {}, {{"v1", "Amazing grace, how sweet the sound", 4}}, {}},
        chords, chords, the_chords, the_chords,
        {"What A Friend We Have In Jesus", {"Joseph M. Scriven", "Charles C. Convers"}, {{"v1", "What a friend we have in Jesus, All ours sins and griefs to bear;", 4}, {"v2", "Have we trials and temptations? Is there trouble anywhere?", 4}, {"v3", "Are we weak and heavy laden, Cumbered with a load of care?", 4}}, {}},
        {"Duchu svätý volám príď <akordy>", {"Author Unknown"}, {{"v1", "[D]Duchu svätý volám príď, [Ami]oheň mojej duši daj,", 2}, {"c1", "Všemoh[Ami]úci [G]Boh tu s nami [D]je,", 4}}, {}},
    });
}

// Both arguments are pasted in as markup, so a caller must escape text itself. Passing an empty
// string for the properties gives a song without a title, which the reader tests use to see the
// file name take its place.
std::string song_xml(const std::string& lyrics, const std::string& properties = "<titles><title>T</title></titles>") {
    return R"(<?xml version="1.0" encoding="UTF-8"?><song xmlns="http://openlyrics.info/namespace/2009/song" version="0.8"><properties>)" +
           properties + "</properties><lyrics>" + lyrics + "</lyrics></song>";
}

TEST(ParseOpenLyrics, VersesBecomeBlocks) {
    // The kind comes from the first letter in either case and the number from the digits, else 1:
    // "V2" is verse 2 and "c" chorus 1. A name of "x99999" does not fit in 16 bits and also gives
    // 1. An empty name is Other, but a missing name attribute means verse 1. Blank lines still
    // make a block, one with no lines.
    struct Case {
        std::string lyrics;
        std::vector<LyricBlock> blocks;
    } cases[] = {
        {R"(<verse name="V2"><lines>a</lines></verse><verse name="c"><lines>b</lines></verse><verse name="o"><lines>c</lines></verse>)",
         {{BlockKind::Verse, 2, {"a"}}, {BlockKind::Chorus, 1, {"b"}}, {BlockKind::Other, 1, {"c"}}}},
        {R"(<verse name="t3"><lines>a</lines></verse><verse name=""><lines>b</lines></verse><verse><lines>c</lines></verse>)",
         {{BlockKind::Tag, 3, {"a"}}, {BlockKind::Other, 1, {"b"}}, {BlockKind::Verse, 1, {"c"}}}},
        {R"(<verse name="e1"><lines>a</lines></verse><verse name="x99999"><lines>b</lines></verse>)",
         {{BlockKind::Ending, 1, {"a"}}, {BlockKind::Other, 1, {"b"}}}},
        // Only a self-closing br breaks; indentation after it goes; no empty line after the last.
        {"<verse name=\"v1\"><lines>first<br/>\n      second<br/></lines></verse>", {{BlockKind::Verse, 1, {"first", "second"}}}},
        {R"(<verse name="v1"><lines>Amazing <chord name="C"/> grace</lines></verse>)", {{BlockKind::Verse, 1, {"Amazing grace"}}}},
        {R"(<verse name="v1"><lines>a<comment>not <br/>lyrics</comment>b</lines></verse>)", {{BlockKind::Verse, 1, {"ab"}}}},
        {R"(<verse name="v1"><lines>a<br></br>b</lines></verse>)", {{BlockKind::Verse, 1, {"ab"}}}},
        {R"(<verse name="v1"><lines>a</lines><lines>b</lines></verse>)", {{BlockKind::Verse, 1, {"a", "b"}}}},
        {R"(<verse name="v1"><lines>a &amp; b &#233;<![CDATA[ <c> ]]></lines></verse>)", {{BlockKind::Verse, 1, {"a & b é <c>"}}}},
        {R"(<verse name="v1"><lines> </lines></verse>)", {{BlockKind::Verse, 1, {}}}},
    };
    for (const auto& c : cases) {
        auto document = parse_openlyrics(song_xml(c.lyrics));
        ASSERT_TRUE(document) << c.lyrics << ": " << document.error();
        // The blocks are compared whole, lines included. In the chord case the spaces on both
        // sides of the element would otherwise leave two in a row, and the expected "Amazing
        // grace" has one.
        EXPECT_EQ(document->blocks, c.blocks) << c.lyrics;
    }
}

TEST(ParseOpenLyrics, ReadsPropertiesWhereverTheyStand) {
    auto document = parse_openlyrics(song_xml(
        R"(<verse name="v1"><lines>a</lines></verse>)",
        "<titles><title> One </title><title>Two</title><title>Three</title></titles><authors><author>A</author>"
        "<author> </author><author>B</author></authors><copyright>old</copyright><copyright>new</copyright>"
        "<ccliNo>123</ccliNo><verseOrder>V1   C1\tb1</verseOrder><comments><comment>c</comment></comments>"));
    ASSERT_TRUE(document) << document.error();
    EXPECT_EQ(document->titles, (std::vector<std::string>{"One", "Two", "Three"}));
    // The blank author is dropped and does not become an empty name.
    EXPECT_EQ(document->authors, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(document->copyright, "new");
    EXPECT_EQ(document->ccli_no, "123");
    // The parser keeps the order as text; splitting it and lowering its case is left to
    // split_verse_order().
    EXPECT_EQ(split_verse_order(document->verse_order), (std::vector<std::string>{"v1", "c1", "b1"}));
}

TEST(ParseOpenLyrics, RefusesBrokenAndUnsafeDocuments) {
    // A verse without a lines element counts as no verse at all, so it gives the same error as
    // empty lyrics, whereas a blank lines element is accepted. XML itself predefines only amp, lt,
    // gt, quot and apos, which is why nbsp is unknown here.
    struct Case {
        std::string document;
        std::string error;  // a prefix of the error text
    } cases[] = {
        {song_xml(""), "el documento no contiene <verse>"},
        {song_xml(R"(<verse name="v1"/>)"), "el documento no contiene <verse>"},
        {song_xml(R"(<verse name="v1"><lines>a &nbsp; b</lines></verse>)"), "OpenLyrics inválido: entidad XML desconocida: &nbsp;"},
        {song_xml(R"(<verse name="v1"><lines>a</verse>)"), "OpenLyrics inválido: "},
        {"<song><lyrics><verse", "OpenLyrics inválido: "},
        // Entities declared by the document are never expanded, so they cannot grow it.
        {R"(<?xml version="1.0"?><!DOCTYPE song [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
         R"(<song><lyrics><verse name="v1"><lines>&b;</lines></verse></lyrics></song>)",
         "OpenLyrics inválido: entidad XML desconocida: &b;"},
        // Nor are external ones fetched or read.
        {R"(<?xml version="1.0"?><!DOCTYPE song [<!ENTITY x SYSTEM "file:///etc/hostname">]>)"
         R"(<song><lyrics><verse name="v1"><lines>&x;</lines></verse></lyrics></song>)",
         "OpenLyrics inválido: entidad XML desconocida: &x;"},
    };
    for (const auto& c : cases) {
        auto document = parse_openlyrics(c.document);
        ASSERT_FALSE(document) << c.document;
        // Only the start is compared, so a row can leave out the detail that follows "OpenLyrics
        // inválido: ".
        EXPECT_TRUE(document.error().starts_with(c.error)) << c.document << "\n  gave: " << document.error();
    }
}

TEST(ParseOpenLpLyrics, ReadsBothFormats) {
    // OpenLP's own format gives the kind in type and the number in label; without a type the block
    // is a verse. In "[None]]]>" the first bracket closes the chord mark and the other two end the
    // CDATA. The last verse is empty and must leave no block.
    auto own = parse_openlp_lyrics(
        R"(<?xml version='1.0' encoding='UTF-8'?><song version="1.0"><lyrics>)"
        R"(<verse type="c" label="2"><![CDATA[Oh {st}great{/st} [G]love [None]]]></verse>)"
        R"(<verse label="3"><![CDATA[line one
  [---]  
line two]]></verse><verse type="b"/></lyrics></song>)");
    ASSERT_TRUE(own) << own.error();
    // The tags, "[G]" and "[None]" are gone together with the space before "[None]". The slide
    // break "[---]" becomes a line of its own, "---", without the blanks around it.
    EXPECT_EQ(*own, (std::vector<LyricBlock>{{BlockKind::Chorus, 2, {"Oh great love"}},
                                             {BlockKind::Verse, 3, {"line one", "---", "line two"}}}));
    // There is no xmlns here, so recognising OpenLyrics inside an OpenLP database must not depend
    // on the namespace.
    auto openlyrics = parse_openlp_lyrics(R"(<song><lyrics><verse name="c1"><lines>a<br/>b</lines></verse></lyrics></song>)");
    ASSERT_TRUE(openlyrics) << openlyrics.error();
    EXPECT_EQ(*openlyrics, (std::vector<LyricBlock>{{BlockKind::Chorus, 1, {"a", "b"}}}));
    // The text was made UTF-8 at the door, whatever its declaration still says.
    auto declared = parse_openlp_lyrics("<?xml version='1.0' encoding='ISO-8859-1'?><song><lyrics><verse>Señor</verse></lyrics></song>");
    ASSERT_TRUE(declared) << declared.error();
    // A verse with neither type nor label is verse 1.
    EXPECT_EQ(*declared, (std::vector<LyricBlock>{{BlockKind::Verse, 1, {"Señor"}}}));
    auto broken = parse_openlp_lyrics("<song><verse>");
    ASSERT_FALSE(broken);
    // The prefix differs from that of parse_openlyrics(), which reports "OpenLyrics inválido: "
    // for broken XML.
    EXPECT_TRUE(broken.error().starts_with("XML inválido: ")) << broken.error();
}

TEST(OpenLyricsHelpers, NumbersAndFormattingTags) {
    // The first run of digits counts and what follows is ignored, so "b3a" gives 3 and "c07" gives
    // 7. The result has 16 bits: 65535 is the largest number read, and 65536 gives no value
    // instead of wrapping round to 0.
    struct NumberCase {
        const char* text;
        std::optional<std::uint16_t> number;
    } numbers[] = {{"c07", 7}, {"b3a", 3}, {"chorus", std::nullopt}, {"x65535", 65535}, {"x65536", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : numbers) EXPECT_EQ(parse_first_number(c.text), c.number) << c.text;
    // Order codes read as verse names do: kind by the first letter, number by the first digits, else 1.
    struct CodeCase {
        const char* code;
        // The two fallbacks combine: "x99999" has an unknown letter and a number that does not
        // fit, so it reads as o1. "É1" starts with a letter outside the known kinds and becomes
        // Other as well.
        const char* read;
    } codes[] = {{"c", "c1"}, {"C2", "c2"}, {"V1", "v1"}, {"v1a", "v1"}, {"p", "p1"}, {"o", "o1"},
                 {"x99999", "o1"}, {"É1", "o1"}, {"e07", "e7"}};
    for (const auto& c : codes) EXPECT_EQ(verse_order_code(c.code), c.read) << c.code;
    // A verse's parts are one block: a run of its parts is one mention of it.
    struct OrderCase {
        const char* text;
        // Neighbouring lettered codes of one verse fold into one, until a letter comes again: in
        // "v1a v1b v1a v1b" the second "v1a" opens a new mention, giving v1 twice. Another block
        // in between also ends the run, as in "v1a c1 v1b". A code without a letter does not join
        // its neighbours, so "v1 v1a" stays two mentions.
        std::vector<std::string> codes;
    } orders[] = {
        {"v1a v1b c v2a v2b c", {"v1", "c1", "v2", "c1"}},
        {"V1A V1B C1 V2A V2B C1", {"v1", "c1", "v2", "c1"}},
        {"v1a v1b v1c", {"v1"}},
        {"v1a v1b v1a v1b", {"v1", "v1"}},  // the verse twice, as written
        {"v1a v1a", {"v1", "v1"}},
        {"v1 v1", {"v1", "v1"}},            // a plain repeat stays
        {"v1 v1a", {"v1", "v1"}},
        {"v1a v1", {"v1", "v1"}},
        {"v1a v2a v2b", {"v1", "v2"}},
        {"v1a c1a", {"v1", "c1"}},
        {"v1a c1 v1b", {"v1", "c1", "v1"}},
        {"c ca", {"c1", "c1"}},             // no number: not a lettered part
        {"v1.a v1.b", {"v1", "v1"}},
    };
    for (const auto& c : orders) EXPECT_EQ(split_verse_order(c.text), c.codes) << c.text;
    // Braces go only when they hold something shaped like a short tag: "{}", "{ }" and a name of
    // 15 characters stay. Brackets go only around a chord, so words such as "[Coro]" or "[Bis]"
    // remain, and so does a chord letter followed by a line break. When a mark between two spaces
    // goes, one of the spaces goes too: "word [F#m7/C#] [Bb] word" becomes "word word".
    struct CleanCase {
        const char* text;
        const char* cleaned;
    } cleans[] = {
        {"{st}word{/st}", "word"},
        {"{} { } {toolongtagname1}", "{} { } {toolongtagname1}"},
        {"{ {it}x", "{ x"},
        {"a\n [---] \nb", "a\n---\nb"},
        {"{r}red{/r}\n", "red\n"},
        // Chord marks go without leaving two spaces; the slide break and other brackets stay.
        {"[G]Amazing [D/F#]grace, how [G7]sweet", "Amazing grace, how sweet"},
        {"word [F#m7/C#] [Bb] word [None]end", "word word end"},
        {"A[Am]ma[Dsus4]zing [Cmaj7(b5)]x [Solm]y [Fis]z [Es]w", "Amazing x y z w"},
        {"[Coro] [x2] [Amen] [Bis] [La gloria] [G\n]", "[Coro] [x2] [Amen] [Bis] [La gloria] [G\n]"},
        {"a\n[---]\n[C]b", "a\n---\nb"},
    };
    for (const auto& c : cleans) EXPECT_EQ(clean_openlp_verse_text(c.text), c.cleaned) << c.text;
}

TEST(OpenLyricsHelpers, ChordMarks) {
    // A chord is a root, any number of quality pieces and perhaps a slash with a bass note. The
    // bass is a bare note, so "C/Bm" and "C/G/B" are refused. Where roots overlap both readings
    // must be tried: taking "As" from "Asus4" leaves "us4", which is no quality, while "A" leaves
    // "sus4". Case matters, since "g" and "none" are ordinary text. The length limit counts bytes,
    // and signs such as ♯ take three of them.
    struct Case {
        std::string text;
        bool chord;
    } cases[] = {
        {"G", true}, {"F#m7/C#", true}, {"Bb", true}, {"None", true}, {"Ebmaj7", true}, {"C#dim", true},
        {"H7", true}, {"Do#m", true}, {"A/C#", true}, {"E-", true}, {"C+", true}, {"C6/9", true},
        {"Cmaj7(b5)", true}, {"F♯m7♭5/G♯", true}, {"Bbb", true}, {"Solm", true}, {"Fis", true},
        // Roots that overlap: "As" and "A", "Es" and "E", "Fa" and "F", "Do" and "D".
        {"Asus4", true}, {"As7", true}, {"Esus", true}, {"Fadd9", true}, {"Faug", true}, {"Fam", true}, {"Dob", true},
        {"C/Fa", true}, {"C/As", true}, {"C/Bbb", true},
        {"---", false}, {"", false}, {"none", false}, {"g", false}, {"Coro", false}, {"Bis", false},
        {"Amen", false}, {"Si señor", false}, {"C D", false}, {"x2", false}, {"C/", false}, {"C/x", false},
        {"C/Bm", false}, {"C/G/B", false}, {"Cis7/", false}, {"Sx", false}, {"Fas", false},
        // A chord is short: 32 bytes still read, one more never.
        {"C" + std::string(31, '7'), true}, {"C" + std::string(32, '7'), false},
        {"C" + std::string(10000, 'm'), false}, {std::string(200000, '1'), false},
    };
    // Only the first 40 bytes go into a failure message, as one of the texts is 200000 bytes long.
    for (const auto& c : cases) EXPECT_EQ(is_chord_mark(c.text), c.chord) << c.text.substr(0, 40);
}

// Every short text made of chord pieces and a few strangers is a chord exactly when the pattern
// the matcher replaced says so (kept here as the reference; it recurses per character, so it
// never sees outside text).
TEST(OpenLyricsHelpers, ChordMarksAgreeWithTheirPattern) {
    // A root in letter or sol-fa spelling with up to two ASCII accidentals or one ♯ or ♭ sign. The
    // optional "is", "es" and "s" can be given back by backtracking, which is how "Esus" still
    // reads as E with sus.
    const std::string note = "(?:[CDFGH](?:is|es)?|[AE](?:is|s)?|B|Do|Re|Mi|Fa|Sol|La|Si)(?:##?|bb?|♯|♭)?";
    // The pieces that may follow the root, in any order and number. The slash with digits is here
    // so that "C6/9" is not taken for a chord with a bass note.
    const std::string quality = "(?:maj|Maj|min|m|M|dim|aug|sus|add|alt|omit|no|°|ø|Δ|\\+|-|[0-9]+|#|b|♯|♭|\\(|\\)|,|/[0-9]+)";
    const std::regex pattern(note + quality + "*(?:/" + note + ")?");
    // Pieces of the pattern, together with parts that spoil or reshape a chord, such as "a", "o",
    // "x", a space and "N". If the matcher learns a new piece, add it both here and to the
    // pattern, or the comparison will not cover it.
    const std::vector<std::string> pieces = {
        "C", "D", "E", "A", "B", "H", "F", "G", "Do", "Re", "Mi", "Fa", "Sol", "La", "Si", "is", "es", "s", "#", "b",
        "♯", "♭", "m", "maj", "Maj", "min", "M", "dim", "aug", "sus", "add", "alt", "omit", "no", "°", "ø", "Δ", "+",
        "-", "4", "7", "(", ")", ",", "/", "/9", "a", "i", "o", "x", " ", "N"};
    auto agree = [&](const std::string& text) {
        // "None" is a mark of its own that the pattern does not describe, so it is added by hand.
        bool expected = text == "None" || std::regex_match(text, pattern);
        // Returns whether both sides agree, and the callers stop at the first difference, since a
        // single mistake could otherwise report thousands of failures.
        if (is_chord_mark(text) == expected) return true;
        ADD_FAILURE() << "\"" << text << "\": the pattern says " << expected;
        return false;
    };
    // Counts the three-piece texts only. There are 52 pieces, so the loops try 52 × 52 × 52 =
    // 140608 texts, and the check at the end fails if the list is cut down far enough to weaken
    // the test.
    std::size_t checked = 0;
    for (const auto& a : pieces)
        for (const auto& b : pieces)
            for (const auto& c : pieces)
                if (checked++, !agree(a + b + c)) return;
    // A fixed seed makes every run try the same texts, so a failure can be repeated; the standard
    // fixes the output of mt19937 for a given seed.
    std::mt19937 random(38);
    for (int i = 0; i < 50000; ++i) {
        std::string text;
        // The remainder is 0 to 5, which gives texts of four to nine pieces, longer than the loops
        // above can reach.
        for (auto count = 4 + random() % 6; count-- > 0;) text += pieces[random() % pieces.size()];
        // Longer texts are skipped because is_chord_mark() refuses anything above 32 bytes,
        // whatever the pattern would say.
        if (text.size() <= 32 && !agree(text)) return;
    }
    EXPECT_GT(checked, 100000u);
}

// A bracket of any length, or a long run of brackets or braces, is read once and left as text.
TEST(OpenLyricsHelpers, LongBracketsStayText) {
    // The first three have a closing bracket but are too long to be a chord. The last two never
    // close: a search for the end that started afresh at each of the million openings would take
    // time quadratic in the length.
    const std::string long_texts[] = {
        "[C" + std::string(10000, 'm') + "]", "[" + std::string(1000000, '7') + "]",
        "[C" + std::string(1000000, 'm') + "]", std::string(1000000, '['), std::string(1000000, '{'),
    };
    for (const auto& text : long_texts) {
        EXPECT_EQ(clean_openlp_verse_text(text), text) << text.substr(0, 20);
        // The text stands in the element without CDATA, which works because brackets and braces
        // mean nothing in XML content.
        auto blocks = parse_openlp_lyrics("<song><lyrics><verse label=\"1\">Gloria " + text + "</verse></lyrics></song>");
        ASSERT_TRUE(blocks) << blocks.error();
        // Must hold before front() is called, which is undefined on an empty vector.
        ASSERT_EQ(blocks->size(), 1u);
        EXPECT_EQ(blocks->front().lines, std::vector<std::string>{"Gloria " + text});
    }
}

class OpenLyricsFiles : public ::testing::Test {
protected:
    // Binary mode writes the bytes exactly as given, which matters for the file below that is not
    // UTF-8. The full path is returned because the reader takes paths and not names.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    testing::TempDir dir;
};

TEST_F(OpenLyricsFiles, EachFileIsOneSongOrOneFailure) {
    // With no properties there is no title element, so the title has to come from the file name.
    auto good = write("Cristo vive.xml", song_xml(R"(<verse name="v1"><lines>Vive</lines></verse>)", ""));
    // The byte F1 is ñ in Latin-1. In UTF-8 it would open a four-byte sequence, and the "o" after
    // it cannot continue one, so the file is refused.
    auto latin1 = write("Latin.xml", "<song><lyrics><verse name=\"v1\"><lines>Se\xF1or</lines></verse></lyrics></song>");
    auto empty = write("Vacía.xml", song_xml(R"(<verse name="v1"><lines> </lines></verse>)", ""));
    auto broken = write("Rota.xml", "<song>");
    // The paths are deliberately not sorted and one of them does not exist. Items must come back
    // in the order given, one for each path, so a file that cannot be read takes its place as a
    // failure and the rest are still read.
    OpenLyricsReader reader({good, latin1, dir.path() / "Falta.xml", empty, broken});
    auto items = reader.read();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 5u);
    const auto& song = std::get<NewSong>((*items)[0]);
    EXPECT_EQ(song.title, "Cristo vive");  // no title element: the file stem
    EXPECT_EQ(song.source, SongSource::OpenLyrics);
    // The source id is the file stem, so it changes when the file is renamed.
    EXPECT_EQ(song.source_id, "Cristo vive");
    // A file that could not be read has no title to offer, so failures are also labelled with the
    // file stem.
    EXPECT_EQ(std::get<ImportFailure>((*items)[1]), (ImportFailure{"Latin", "stream did not contain valid UTF-8"}));
    EXPECT_EQ(std::get<ImportFailure>((*items)[2]), (ImportFailure{"Falta", "No such file or directory"}));
    EXPECT_EQ(std::get<ImportFailure>((*items)[3]), (ImportFailure{"Vacía", "la canción no contiene letra"}));
    EXPECT_TRUE(std::get<ImportFailure>((*items)[4]).reason.starts_with("OpenLyrics inválido: "));
}

// Written the way the shared sample files are, with each verse split into lettered parts.
TEST_F(OpenLyricsFiles, AVerseInLetteredPartsIsShownOncePerMention) {
    // The declaration follows the opening parenthesis directly, because XML allows nothing before
    // it, not even a line break. The file name lacks the accents of the title element, so the
    // check below also shows that the title element is preferred to the stem.
    auto path = write("Cuan grande es El.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.8" createdIn="OpenLP 1.9.0" modifiedIn="OpenLP 1.9.0" modifiedDate="2010-03-27T12:00:00">
  <properties>
    <titles>
      <title>Cuán grande es Él</title>
    </titles>
    <authors>
      <author>Carl Boberg</author>
    </authors>
    <verseOrder>v1a v1b c v2a v2b c</verseOrder>
  </properties>
  <lyrics>
    <verse name="v1a">
      <lines>Señor mi Dios, al contemplar los cielos<br/>El firmamento y las estrellas mil</lines>
    </verse>
    <verse name="v1b">
      <lines>Al oír tu voz en los potentes truenos<br/>Y ver brillar al sol en su cenit</lines>
    </verse>
    <verse name="c">
      <lines>Mi corazón entona la canción<br/>Cuán grande es Él</lines>
    </verse>
    <verse name="v2a">
      <lines>Al recorrer los montes y los valles<br/>Y ver las bellas flores al pasar</lines>
    </verse>
    <verse name="v2b">
      <lines>Al escuchar el canto de las aves<br/>Y el murmurar del claro manantial</lines>
    </verse>
  </lyrics>
</song>
)");
    // The order "v1a v1b c v2a v2b c" has six codes but four mentions: each pair of parts folds
    // into one, and "c" names chorus 1. The two-line parts join into verses of four lines.
    testing::expect_songs(OpenLyricsReader({path}).read().value(), {
        {"Cuán grande es Él", {"Carl Boberg"},
         {{"v1", "Señor mi Dios, al contemplar los cielos", 4}, {"c1", "Mi corazón entona la canción", 2},
          {"v2", "Al recorrer los montes y los valles", 4}},
         {"v1", "c1", "v2", "c1"}},
    });
}

TEST_F(OpenLyricsFiles, AFileAboveTheSizeCapIsRefusedUnread) {
    // Twice the limit passed on the next line. The second argument sets the cap for this call,
    // which lets the test do with a small file.
    auto big = write("Grande.xml", std::string(2048, ' '));
    auto bytes = read_song_file(big, 1024);
    ASSERT_FALSE(bytes);
    // The message names the limit that was passed in, not the size of the file.
    EXPECT_EQ(bytes.error(), "el archivo es demasiado grande (más de 1024 bytes)");
}

}  // namespace
}  // namespace orlenta::import_engine
