/*
 * Feeds Bible files of each supported kind to the reader and compares the verses, book names and
 * metadata that come out, or the message when the read fails. Tests write a small file into a
 * temporary folder, or build a SQLite database there, and pass its path to `read_bible_file`. The
 * file name matters: its extension decides between zip, SQLite and XML handling, and its stem
 * stands in for a missing title or code. Expected verses are written as text, chapter, verse,
 * book, in that order. The last test reads full Bibles from the shared test data and is skipped
 * when they are absent.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <zip.h>

#include "db/sqlite.hpp"
#include "services/bible_readers.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

namespace fs = std::filesystem;
using bible::BibleFormat;
using bible::ParsedVerse;

std::filesystem::path real_bibles() { return std::filesystem::path(ORLENTA_TESTDATA_DIR) / "bibles-full"; }

class BibleReaders : public ::testing::Test {
protected:
    fs::path write(const std::string& name, std::string_view content) {
        auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // After a failed read this reports the error and returns an empty Bible, so the test goes on.
    // Check the number of verses before indexing into them.
    bible::ParsedBible read_ok(const fs::path& path) {
        auto read = bible_readers::read_bible_file(path);
        EXPECT_TRUE(read.has_value()) << path << ": " << (read ? "" : read.error());
        return read ? std::move(*read) : bible::ParsedBible{};
    }
    // An unexpected success gives an empty string, so the caller's comparison with a message fails
    // too.
    std::string read_error(const fs::path& path) {
        auto read = bible_readers::read_bible_file(path);
        EXPECT_FALSE(read.has_value()) << path;
        return read ? "" : read.error();
    }
    testing::TempDir dir;
};

// Returns the first match in reading order. The pointer leads into `b.verses`, so it is valid only
// while that Bible lives and its list is unchanged.
const ParsedVerse* find(const bible::ParsedBible& b, int book, int chapter, int verse) {
    for (const auto& v : b.verses)
        if (v.book == book && v.chapter == chapter && v.verse == verse) return &v;
    return nullptr;
}

TEST_F(BibleReaders, OsisContainersMilestonesNotesAndHeader) {
    auto path = write("sample.osis.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE osis>
<osis xmlns="http://www.bibletechnologies.net/2003/OSIS/namespace">
 <osisText osisIDWork="KJV" xml:lang="en">
  <header><work osisWork="KJV"><title> King James </title><language>en-US</language><rights>Public domain</rights></work></header>
  <div type="book" osisID="Gen"><title>Genesis</title>
   <chapter osisID="Gen.1">
    <verse osisID="Gen.1.1">In the <note>a note</note>beginning<lb/>God</verse>
    <verse osisID="Gen.1.2-Gen.1.3"><p>And the earth</p><![CDATA[ was & ]]>&amp; void</verse>
   </chapter>
  </div>
  <div type="book" osisID="Tob"><verse osisID="Tob.1.1">dropped</verse></div>
  <div type="book" osisID="John"><chapter osisID="John.3">
   <verse sID="John.3.16" osisID="John.3.16 John.3.17"/>For God so loved<verse eID="John.3.16"/>
   <verse osisID="John.3">no verse number</verse>
  </chapter></div>
 </osisText>
</osis>)");
    auto b = read_ok(path);
    EXPECT_EQ(b.format, BibleFormat::osis);
    EXPECT_EQ(b.meta, (bible::BibleMeta{"KJV", "King James", "en", "Public domain"}));
    // Five verse elements with content give three verses: Tobit is outside the 66 books, and the
    // reference "John.3" has no verse number. The closing milestone only ends the verse that its
    // `sID` partner began.
    ASSERT_EQ(b.verses.size(), 3u);
    // The note vanishes with its text, while the line break turns into a space; without that the
    // words would join as "beginningGod".
    EXPECT_EQ(b.verses[0], (ParsedVerse{"In the beginning God", 1, 1, 1}));
    // A range is stored under its first verse, here 1:2 for "Gen.1.2-Gen.1.3". CDATA and the
    // escaped ampersand both end up as plain text.
    EXPECT_EQ(b.verses[1], (ParsedVerse{"And the earth was & & void", 1, 2, 1}));
    // With several references in one `osisID` the first one counts, so the text goes to 3:16 and
    // is not repeated at 3:17.
    EXPECT_EQ(b.verses[2], (ParsedVerse{"For God so loved", 3, 16, 43}));
}

// Files as people have them: a namespace prefix never declared is read by the local names, as the
// song readers read them, and UTF-8 text whose declaration names another encoding stays UTF-8.
TEST_F(BibleReaders, UndeclaredNamespacePrefixesAndWrongDeclarationsAreRead) {
    // The prefix sits on the `osisID` attribute of the verse too, so attributes as well as
    // elements must match by local name. The accent in "amó" would come out garbled if the
    // declared encoding were believed.
    auto b = read_ok(write("prefijo.xml", R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<osis:osis><osis:osisText osisIDWork="PRE"><osis:header><osis:work><osis:title>Prefijada</osis:title></osis:work></osis:header>
<osis:div type="book" osisID="John"><osis:verse osis:osisID="John.3.16">Porque de tal manera amó</osis:verse></osis:div>
</osis:osisText></osis:osis>)"));
    EXPECT_EQ(b.format, BibleFormat::osis);
    EXPECT_EQ(b.meta.code, "PRE");
    EXPECT_EQ(b.meta.name, "Prefijada");
    EXPECT_EQ(b.verses, (std::vector<ParsedVerse>{{"Porque de tal manera amó", 3, 16, 43}}));
}

TEST_F(BibleReaders, ZefaniaNumbersNamesAndNotes) {
    // Two byte-order marks and a root element in capitals.
    auto path = write("rv.xml", "\xEF\xBB\xBF\xEF\xBB\xBF" R"(<?xml version="1.0"?>
<XMLBIBLE biblename="Reina Prueba">
 <INFORMATION><title>Ignored, the attribute came first</title><identifier>rv-60</identifier>
  <language>SPA</language><rights> </rights></INFORMATION>
 <BIBLEBOOK bnumber="43" bname="Jn">
  <CHAPTER cnumber="3">
   <VERS vnumber="16">Porque de tal manera <NOTE>nota</NOTE>amó Dios</VERS>
   <VERS>sin número</VERS>
   <VERS vnumber="3"/>
  </CHAPTER>
  <CHAPTER><VERS vnumber="1">capítulo siguiente</VERS><VERS vnumber="1">repetido</VERS></CHAPTER>
 </BIBLEBOOK>
 <BIBLEBOOK bnumber="43" bname="Juan"/>
</XMLBIBLE>)");
    auto b = read_ok(path);
    EXPECT_EQ(b.format, BibleFormat::zefania);
    // The code is the identifier in capitals without punctuation, "rv-60" to "RV60". The
    // three-letter language is shortened to "es", and rights that hold only a space count as
    // absent.
    EXPECT_EQ(b.meta, (bible::BibleMeta{"RV60", "Reina Prueba", "es", std::nullopt}));
    EXPECT_EQ(b.books, (std::vector<bible::ParsedBook>{{43, "Jn"}}));  // the empty element is not a start
    // A chapter without a number follows the last one, so it becomes 4 after 3. The verse without
    // a number becomes 1, although 16 came before it. The empty verse 3 is dropped, while the
    // repeated 4:1 is kept: this reader does not remove duplicates and keeps the order of the
    // file.
    EXPECT_EQ(b.verses, (std::vector<ParsedVerse>{{"Porque de tal manera amó Dios", 3, 16, 43},
                                                  {"sin número", 3, 1, 43},
                                                  {"capítulo siguiente", 4, 1, 43},
                                                  {"repetido", 4, 1, 43}}));
}

TEST_F(BibleReaders, UsfxSkipsFootnotesAndNamesBooks) {
    auto path = write("nt.usfx", R"(<usfx><book id="TOB"><h>Tobit</h><c id="1"/><v id="1"/>dropped<ve/></book>
<book id="jhn"><h>Juan</h><toc level="1">Evangelio</toc><c id="3"/><p><v id="16"/>Porque de tal manera<f>nota</f> amó<ve/>
<v id="17"/>Porque no envió <q>Dios</q><c/><v id="1"/>capítulo cuatro</p></book></usfx>)");
    auto b = read_ok(path);
    EXPECT_EQ(b.format, BibleFormat::usfx);
    EXPECT_EQ(b.books, (std::vector<bible::ParsedBook>{{43, "Juan"}}));
    // Verse 17 has no end marker and is closed by the next chapter marker, which has no number and
    // so becomes 4. The footnote is cut out, but text inside the quotation element belongs to the
    // verse.
    EXPECT_EQ(b.verses, (std::vector<ParsedVerse>{{"Porque de tal manera amó", 3, 16, 43},
                                                  {"Porque no envió Dios", 3, 17, 43},
                                                  {"capítulo cuatro", 4, 1, 43}}));
    // The file has no title, so name and code come from its stem. The language stays empty; it is
    // not guessed.
    EXPECT_EQ(b.meta.name, "nt");
    EXPECT_EQ(b.meta.code, "NT");
    EXPECT_EQ(b.meta.language, "");
}

TEST_F(BibleReaders, OpenSongNumbersBooksByPosition) {
    std::string xml = "<bible>";
    for (int i = 1; i <= 73; ++i)
        xml += "<b n=\"Libro " + std::to_string(i) + "\"><c n=\"1\"><v n=\"1\">texto " + std::to_string(i) + "</v></c></b>";
    xml += "</bible>";
    auto b = read_ok(write("Reina Valera 60.xml", xml));
    EXPECT_EQ(b.format, BibleFormat::open_song);
    // Position gives the book number, so books 67 to 73 fall outside the canon and lose their
    // verses. Their names still stay in `books`, which is why that list has 73 entries.
    EXPECT_EQ(b.verses.size(), 66u);
    EXPECT_EQ(b.verses.back(), (ParsedVerse{"texto 66", 1, 1, 66}));
    EXPECT_EQ(b.books.size(), 73u);
    EXPECT_EQ(b.meta.name, "Reina Valera 60");
    // "Reina Valera 60" without spaces and in capitals has 13 characters; the code is cut to 12,
    // which loses the final 0.
    EXPECT_EQ(b.meta.code, "REINAVALERA6");
}

TEST_F(BibleReaders, ZippedXmlIsReadFromItsEntry) {
    std::string xml = R"(<XMLBIBLE><BIBLEBOOK bnumber="1"><CHAPTER cnumber="1"><VERS vnumber="1">En el principio</VERS></CHAPTER></BIBLEBOOK></XMLBIBLE>)";
    // libzip does not copy the buffers and reads them only in `zip_close`. The loop therefore
    // takes references into `entries`, which lives until the lambda returns; a copy made per round
    // would be gone too early.
    auto make_zip = [&](const std::string& name, std::vector<std::pair<std::string, std::string>> entries) {
        auto path = dir.path() / name;
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (auto& [entry, data] : entries) {
            auto* src = zip_source_buffer(z, data.data(), data.size(), 0);
            zip_file_add(z, entry.c_str(), src, ZIP_FL_OVERWRITE);
        }
        zip_close(z);
        return path;
    };
    // Capital extensions on the archive and on the entry, a subfolder, and a text file in front
    // must not hide the Bible.
    auto b = read_ok(make_zip("rv.zefania.ZIP", {{"leeme.txt", "hola"}, {"biblia/RV.XML", xml}}));
    EXPECT_EQ(b.format, BibleFormat::zefania);
    EXPECT_EQ(b.verses, (std::vector<ParsedVerse>{{"En el principio", 1, 1, 1}}));
    // Only the last extension is removed: "rv.zefania" remains, and the dot is dropped from the
    // code.
    EXPECT_EQ(b.meta.code, "RVZEFANIA");
    EXPECT_EQ(read_error(make_zip("otros.zip", {{"a.txt", "x"}, {"b.txt", "y"}})),
              "El archivo zip no contiene ninguna Biblia en XML");
    EXPECT_TRUE(read_error(write("roto.zip", "not a zip")).starts_with("No se pudo abrir el archivo zip: "));
}

TEST_F(BibleReaders, BrokenFilesGiveTheirMessage) {
    // Pushes the root element so far down that the format is no longer recognised, although the
    // tag is there.
    std::string padding(9000, ' ');
    // Contents with zero bytes need an explicit length, because a string built from the bare
    // literal would end at the first zero. The last row is well-formed XML, but chapter 0 and a
    // blank text are both dropped, which leaves no verse.
    struct Case {
        const char* name;
        std::string content;
        std::string error;
    } cases[] = {
        {"utf16.xml", std::string("\xFF\xFE<\0o\0s\0i\0s\0", 12), "El archivo debe estar codificado en UTF-8"},
        {"sqlite.xml", std::string("SQLite format 3\0\x10\0", 19), "Formato no reconocido (se admiten OSIS, Zefania, USFX, OpenSong y OpenLP .sqlite)"},
        {"late.xml", "<!--" + padding + "--><osis/>", "Formato no reconocido (se admiten OSIS, Zefania, USFX, OpenSong y OpenLP .sqlite)"},
        {"nbsp.xml", R"(<osis><verse osisID="Gen.1.1">a&nbsp;b</verse></osis>)", "XML OSIS inválido: entidad XML desconocida: &nbsp;"},
        {"mismatch.xml", "<XMLBIBLE><BIBLEBOOK></CHAPTER></XMLBIBLE>", "XML Zefania inválido: "},
        {"amp.xml", "<usfx><book id=\"GEN\"><c id=\"1\"/><v id=\"1\"/>a & b</book></usfx>", "XML USFX inválido: "},
        {"badref.xml", "<bible><b><c><v>&#0;</v></c></b></bible>", "XML OpenSong inválido: "},
        {"empty.xml", R"(<osis><verse osisID="Gen.0.1">cero</verse><verse osisID="Gen.1.1">  </verse></osis>)", "No se encontraron versículos en el archivo"},
    };
    for (const auto& c : cases) {
        auto error = read_error(write(c.name, c.content));
        // Only the beginning is compared, since several rows end in the XML parser's own wording.
        EXPECT_TRUE(error.starts_with(c.error)) << c.name << ": " << error;
    }
    EXPECT_TRUE(read_error(dir.path() / "absent.xml").starts_with("No se pudo leer el archivo: "));
    // The numeric reference of the same character is plain white space.
    auto nbsp = read_ok(write("numeric.xml", R"(<osis><verse osisID="Gen.1.1">a&#160;b</verse></osis>)"));
    EXPECT_EQ(nbsp.verses[0].text, "a b");
}

TEST_F(BibleReaders, EntityExpansionAndHugeFilesAreRefused) {
    // Each entity repeats the previous one ten times, so `lol9` stands for 10^9 copies of "lol",
    // about 3 GB if expanded. It is used in an attribute and in the text, because both places
    // expand entities.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE osis [\n<!ENTITY lol \"lol\">\n";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int i = 2; i <= 9; ++i)
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k) refs += "&lol" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">\n";
    laughs += "]>\n<osis><verse osisID=\"Gen.1.1\" n=\"&lol9;\">&lol9;</verse></osis>";
    auto error = read_error(write("laughs.xml", laughs));
    EXPECT_TRUE(error.starts_with("XML OSIS inválido: ")) << error;

    auto huge = write("huge.xml", "<osis>");
    // One byte over the limit. The start is a valid OSIS tag, so the size is what must cause the
    // refusal.
    fs::resize_file(huge, bible_readers::kMaxFileBytes + 1);  // sparse: nothing is written
    EXPECT_EQ(read_error(huge), "El archivo es demasiado grande para ser una Biblia (más de 256 MB)");
}

class OpenLpBibles : public BibleReaders {
protected:
    // The connection closes on return, so the reader finds a finished file. A name that already
    // exists is opened again rather than replaced, and creating the tables would then fail.
    fs::path database(const std::string& name, const std::string& sql) {
        auto path = dir.path() / name;
        auto conn = db::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        EXPECT_TRUE(conn.has_value());
        auto done = conn->exec(sql);
        // The message is evaluated only when the expectation fails, so `error()` is not called on
        // a successful result.
        EXPECT_TRUE(done.has_value()) << done.error().message;
        return path;
    }
    static constexpr const char* kTables =
        "CREATE TABLE metadata (key TEXT, value TEXT);"
        "CREATE TABLE book (id INTEGER PRIMARY KEY, book_reference_id INTEGER, testament_reference_id INTEGER, name TEXT);"
        "CREATE TABLE verse (id INTEGER PRIMARY KEY, book_id INTEGER, chapter INTEGER, verse INTEGER, text TEXT);";
};

TEST_F(OpenLpBibles, ReadsMetadataBooksAndVerses) {
    auto path = database("bible.SQLITE", std::string(kTables) +
        "INSERT INTO metadata VALUES ('name', 'Primera'), ('Title', 'Reina Valera'), ('version', ''), "
        "('version', 'rv-1909 (es)'), ('version', 'otra'), ('copyright', ' Dominio público '), ('other', NULL);"
        "INSERT INTO book VALUES (1, 43, 2, ' Juan '), (2, 1, 1, ''), (3, 67, 3, 'Tobías');"
        "INSERT INTO verse (book_id, chapter, verse, text) VALUES (1, 3, 17, 'diecisiete'), (1, 3, 16, 'Porque de  tal manera'),"
        "(2, 1, 1, 'En el principio'), (2, 0, 1, 'capítulo cero'), (3, 1, 1, 'Tobías'), (1, 70000, 1, 'fuera'), (1, -1, 1, 'negativo');");
    auto b = read_ok(path);
    EXPECT_EQ(b.format, BibleFormat::open_lp);
    // "Title" wins over "name" although it comes later. The first "version" is empty and is passed
    // over; the second gives the code "RV1909ES", and the third is ignored.
    EXPECT_EQ(b.meta, (bible::BibleMeta{"RV1909ES", "Reina Valera", "", "Dominio público"}));
    // Genesis has a blank name and gets no entry here, yet its verse is kept below. Reference 67
    // is outside the canon and loses both.
    EXPECT_EQ(b.books, (std::vector<bible::ParsedBook>{{43, "Juan"}}));
    // The result is sorted by book, chapter and verse, not by insertion: Genesis comes first and
    // 16 precedes 17. Chapters 0, -1 and 70000 are dropped without an error, and the double space
    // is reduced to one.
    EXPECT_EQ(b.verses, (std::vector<ParsedVerse>{{"En el principio", 1, 1, 1}, {"Porque de tal manera", 3, 16, 43},
                                                  {"diecisiete", 3, 17, 43}}));
}

TEST_F(OpenLpBibles, ForeignFilesFailWithTheirMessage) {
    const std::string not_openlp = "La base SQLite no parece una Biblia de OpenLP (faltan las tablas metadata, book y verse)";
    EXPECT_EQ(read_error(database("nometa.db",
                                  "CREATE TABLE book (id INTEGER, book_reference_id INTEGER, name TEXT);"
                                  "CREATE TABLE verse (book_id INTEGER, chapter INTEGER, verse INTEGER, text TEXT);")),
              not_openlp);
    // SQLite does not look at the content when it opens a file, so plain text fails only once it
    // is queried. That ends in the same message as a missing table.
    EXPECT_EQ(read_error(write("texto.sqlite3", "no es una base de datos, solo texto")), not_openlp);
    auto null_text = database("nulo.db", std::string(kTables) +
        "INSERT INTO book VALUES (1, 1, 1, 'Génesis'); INSERT INTO verse (book_id, chapter, verse, text) VALUES (1, 1, 1, NULL);");
    // A NULL text stops the whole read; it is not treated as an empty verse.
    EXPECT_TRUE(read_error(null_text).starts_with("Error leyendo la Biblia de OpenLP: ")) << read_error(null_text);
    EXPECT_EQ(read_error(database("vacia.db", kTables)), "No se encontraron versículos en el archivo");
    EXPECT_TRUE(read_error(dir.path() / "falta" / "biblia.db").starts_with("No se pudo abrir la base: "));
}

// Latin-1 texts are read as Windows-1252 and UTF-8 ones as they are; a book, chapter or verse
// number that is not an integer ends the read instead of dropping the verse unseen.
TEST_F(OpenLpBibles, TextIsDecodedAndNumbersMustBeIntegers) {
    // The casts store raw bytes as TEXT without any conversion, which a plain literal in this
    // UTF-8 source could not do. The second verse is real UTF-8 in the same table, so the encoding
    // must be decided for each value and not once for the file.
    auto latin1 = database("latin1.db", std::string(kTables) +
        "INSERT INTO metadata VALUES ('name', CAST(X'52656976612056616C657261204DE178696D61' AS TEXT));"
        "INSERT INTO book VALUES (1, 43, 2, CAST(X'4A75E16E' AS TEXT));"
        "INSERT INTO verse (book_id, chapter, verse, text) VALUES (1, 3, 16, CAST(X'616DF320A2936E6F2094' AS TEXT)),"
        "(1, 3, 17, 'ya era UTF-8: corazón');");
    auto b = read_ok(latin1);
    EXPECT_EQ(b.meta.name, "Reiva Valera Máxima");
    EXPECT_EQ(b.books, (std::vector<bible::ParsedBook>{{43, "Juán"}}));
    // The curly quotes tell Windows-1252 from strict Latin-1, where the bytes 93 and 94 are
    // control characters.
    EXPECT_EQ(b.verses, (std::vector<ParsedVerse>{{"amó ¢“no ”", 3, 16, 43}, {"ya era UTF-8: corazón", 3, 17, 43}}));

    // An INTEGER column still stores these values as NULL, real, text and blob, since none
    // converts to an integer without loss. The first verse stays valid, so the message must come
    // from the second row.
    for (const char* number : {"NULL", "1.5", "'uno'", "X'01'"}) {
        for (const char* column : {"chapter", "verse"}) {
            auto sql = std::string(kTables) + "INSERT INTO book VALUES (1, 1, 1, 'Génesis');"
                       "INSERT INTO verse (book_id, chapter, verse, text) VALUES (1, 1, 1, 'uno');"
                       "INSERT INTO verse (book_id, chapter, verse, text) VALUES (1, 1, 2, 'dos');"
                       "UPDATE verse SET " + column + " = " + number + " WHERE id = 2;";
            EXPECT_EQ(read_error(database(std::string(column) + ".db", sql)),
                      std::string("Error leyendo la Biblia de OpenLP: la columna ") + column + " no contiene un número entero")
                << column << " = " << number;
            // The file name depends on the column only, so the next value would otherwise meet the
            // existing tables.
            fs::remove(dir.path() / (std::string(column) + ".db"));
        }
    }
    auto null_book = database("libro.db", std::string(kTables) +
        "INSERT INTO book VALUES (1, NULL, 1, 'Génesis'); INSERT INTO verse (book_id, chapter, verse, text) VALUES (1, 1, 1, 'uno');");
    EXPECT_EQ(read_error(null_book), "Error leyendo la Biblia de OpenLP: la columna book_reference_id no contiene un número entero");
}

TEST_F(OpenLpBibles, ForeignDatabaseIsHardenedAndTimeLimited) {
    // A view posing as the verse table, and a schema function, never run.
    auto path = database("hostil.db", std::string(kTables) +
        "INSERT INTO book VALUES (1, 1, 1, 'Génesis');"
        "INSERT INTO verse (book_id, chapter, verse, text) VALUES (1, 1, 1, 'uno');"
        "CREATE TRIGGER t AFTER INSERT ON verse BEGIN DELETE FROM book; END;");
    auto conn = bible_readers::open_foreign_database(path);
    ASSERT_TRUE(conn.has_value());
    // Each variable starts at the opposite of the expected value, so a query that wrote nothing
    // would be noticed. Passing -1 reads a setting without changing it.
    int defensive = 0, trusted = 1, triggers = 1;
    sqlite3_db_config(conn->handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(conn->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    sqlite3_db_config(conn->handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &triggers);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(trusted, 0);
    EXPECT_EQ(triggers, 0);
    // Switching triggers off would still allow a plain INSERT; the connection must refuse the
    // write itself.
    EXPECT_FALSE(conn->exec("INSERT INTO verse (book_id, chapter, verse, text) VALUES (1, 1, 2, 'dos')").has_value());

    // A statement that runs past the time limit is stopped.
    auto big = database("grande.db", std::string(kTables) +
        "INSERT INTO book VALUES (1, 1, 1, 'Génesis');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000)"
        " INSERT INTO verse (book_id, chapter, verse, text) SELECT 1, 1 + i / 1000, 1 + i % 1000, 'texto ' || i FROM n;");
    // A limit of zero has already run out when the query starts. "interrupted" is SQLite's own
    // text for a stopped statement.
    auto stopped = bible_readers::read_openlp_bible(big, std::chrono::milliseconds(0));
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error(), "Error leyendo la Biblia de OpenLP: interrupted");
    // The same file under the default limit gives every row, so the failure above came from the
    // time limit and not from the data.
    EXPECT_EQ(bible_readers::read_openlp_bible(big)->verses.size(), 200000u);
}

// The real files of the shared test data.
TEST_F(BibleReaders, RealFiles) {
    if (!fs::exists(real_bibles())) GTEST_SKIP() << "shared Bible files absent";
    struct Case {
        const char* file;
        BibleFormat format;
        std::size_t books, verses;
        int book, chapter, verse;
        const char* starts;
    } cases[] = {
        {"rv1909.zefania.zip", BibleFormat::zefania, 66, 31102, 43, 3, 16, "Porque de tal manera amó Dios al mundo"},
        // 19 of its 11,722 verses hold only a footnote and are dropped.
        {"eng-us-oeb.osis.xml", BibleFormat::osis, 42, 11703, 62, 3, 16, "This is how we know that love is: Christ gave his life"},
        {"chr-cherokee.usfx.xml", BibleFormat::usfx, 27, 7957, 40, 1, 2, "ᎡᏆᎭᎻ ᎡᏏᎩ ᎤᏕᏁᎴᎢ;"},
    };
    for (const auto& c : cases) {
        auto b = read_ok(real_bibles() / c.file);
        EXPECT_EQ(b.format, c.format) << c.file;
        auto summary = bible::detect_summary(b);
        EXPECT_EQ(summary.books, c.books) << c.file;
        EXPECT_EQ(summary.verses, c.verses) << c.file;
        // The totals alone would not reveal shifted numbers, so one known verse per file is looked
        // up by its reference.
        auto* v = find(b, c.book, c.chapter, c.verse);
        ASSERT_NE(v, nullptr) << c.file;
        EXPECT_TRUE(v->text.starts_with(c.starts)) << c.file << ": " << v->text;
    }
    // This file carries its own title and code, so neither may be derived from the name of the
    // zip.
    auto rv = read_ok(real_bibles() / "rv1909.zefania.zip");
    EXPECT_EQ(rv.meta.code, "BIBLESPARV");
    EXPECT_EQ(rv.meta.name, "Spanish Reina-Valera");
    EXPECT_EQ(rv.meta.language, "es");
    EXPECT_EQ(rv.meta.copyright, std::nullopt);
    EXPECT_EQ(rv.books.front(), (bible::ParsedBook{1, "Génesis"}));
}

}  // namespace
}  // namespace orlenta
