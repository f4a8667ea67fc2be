/*
 * Turns a Bible file into one bible_repo::NewTranslation held in memory. Both loaders pull the XML
 * through a libxml2 streaming reader and hand it to detail::walk, which calls back at element
 * boundaries and fills a shared text buffer while the callback has capturing switched on. The
 * callbacks keep the current book, chapter and verse, and turn the buffer into a verse when that
 * verse closes. Repeats are dropped after the walk has reached the end; a file that can't be
 * opened or parsed that far gives nullopt, not a partial translation.
 */
#pragma once
// Reads the real Bible files of the shared test data (a Zefania zip, an OSIS file with verse
// milestones, a USFX file) into translations for the repository. Only what the benchmarks and
// the RV1909 command test need: book, chapter and verse numbers, verse text without notes.
// The library's own Bible import replaces this once it exists.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <tuple>
#include <algorithm>
#include <string>
#include <string_view>

#include <libxml/xmlreader.h>
#include <zip.h>

#include "db/bible_repo.hpp"
#include "domain/bible_books.hpp"

namespace orlenta::bible_files {

inline std::filesystem::path folder() {
#ifdef ORLENTA_TESTDATA_DIR
    return std::filesystem::path(ORLENTA_TESTDATA_DIR) / "bibles-full";
#else
    // Relative, so it resolves against the working directory of the process.
    return "../shared/testdata/bibles-full";
#endif
}

namespace detail {

// Owns the libxml2 reader, so each early return in the loaders frees it. A copy would free the
// same handle twice; pass the raw handle on instead.
struct Reader {
    xmlTextReaderPtr handle = nullptr;
    ~Reader() {
        if (handle) xmlFreeTextReader(handle);
    }
};

// libxml2 hands back an allocated copy, which has to be released with xmlFree once it is in the
// string. A missing attribute and an empty one both come back as an empty string.
inline std::string attribute(xmlTextReaderPtr reader, const char* name) {
    xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

// Text that doesn't start with a number gives 0, which the loaders treat as "not known" and leave
// such verses out; "12a" gives 12.
inline int number(const std::string& text) { return std::atoi(text.c_str()); }

// White space runs become one space; the ends are trimmed.
inline std::string tidy(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            space = true;
            continue;
        }
        // A space is written only once another character follows it, so trailing white space never
        // reaches the output and leading white space is dropped while it is still empty: "  In \n
        // the " becomes "In the".
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Books are numbered from 1 by their place in CANONICAL_BOOKS. An unknown code gives 0, and the
// verses under such a book are then dropped. The match is exact, including case.
inline int book_by_code(std::string_view code, bool osis) {
    for (std::size_t i = 0; i < bible::CANONICAL_BOOKS.size(); ++i) {
        const auto& info = bible::CANONICAL_BOOKS[i];
        if ((osis ? info.osis : info.usfm) == code) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Needs a book number of 1 or more, since 0 would index before the table; open_book checks this
// first. Books 1 to 39 are marked "OT", and 40 onwards "NT".
inline bible_repo::NewBook canonical_book(int book) {
    const auto& info = bible::CANONICAL_BOOKS[static_cast<std::size_t>(book - 1)];
    return {static_cast<std::uint8_t>(book), std::string(info.name_en), std::string(info.osis), book <= 39 ? "OT" : "NT"};
}

// Walks the document: `on_element(name, is_end, is_empty)` for elements, text gathered into
// `text` while `capturing` and outside the skipped elements (notes, headings).
template <class OnElement>
bool walk(xmlTextReaderPtr reader, std::initializer_list<std::string_view> skipped, bool& capturing, std::string& text,
          OnElement&& on_element) {
    // Depth of the outermost skipped element being passed over, or -1 when nothing is skipped.
    int skip_depth = -1;
    int rc = 0;
    while ((rc = xmlTextReaderRead(reader)) == 1) {
        int type = xmlTextReaderNodeType(reader);
        int depth = xmlTextReaderDepth(reader);
        const char* raw = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        std::string_view name = raw ? raw : "";
        if (type == XML_READER_TYPE_ELEMENT) {
            bool empty = xmlTextReaderIsEmptyElement(reader);
            // An empty element brings no end node, so it must not start a skip: nothing would end
            // it at the right place. It goes to the callback instead, even when its name is in the
            // skipped list.
            if (skip_depth < 0 && !empty && std::find(skipped.begin(), skipped.end(), name) != skipped.end()) skip_depth = depth;
            if (skip_depth < 0) on_element(name, false, empty);
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            // Only the end at the recorded depth ends the skip. With a note opened at depth 5, the
            // end of an element inside it at depth 6 is ignored, and the note's own end at 5
            // clears the skip without being reported.
            if (skip_depth == depth) skip_depth = -1;
            else if (skip_depth < 0) on_element(name, true, false);
        } else if (skip_depth < 0 && capturing &&
                   (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
                    type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
            text += reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
            // Text arrives in pieces, split wherever an element stands. The space keeps words on
            // either side of it apart, and tidy later folds any surplus.
            text += ' ';
        }
    }
    // The reader returns 0 at the end of the document and a negative value on a parse error.
    return rc == 0;
}

// A verse given twice keeps its first text, as the table allows one row per verse.
inline void drop_repeats(bible_repo::NewTranslation& t) {
    std::set<std::tuple<int, int, int>> seen;
    // The set is shared by reference across the calls, and insert reports false for a key already
    // seen, which marks that verse for removal.
    std::erase_if(t.verses, [&](const bible_repo::NewVerse& v) { return !seen.insert({v.book, v.chapter, v.verse}).second; });
    std::set<int> books;
    // The loaders add a book each time its element opens, so a book split over several elements
    // would otherwise be listed more than once.
    std::erase_if(t.books, [&](const bible_repo::NewBook& b) { return !books.insert(b.book).second; });
}

// No network, no entity substitution, no outside DTD.
constexpr int kParseOptions = XML_PARSE_NONET;

}  // namespace detail

// Reads just the first entry of the archive, whole, into memory. The title, licence text and
// format are fixed here; the code and language come from the caller.
inline std::optional<bible_repo::NewTranslation> load_zefania_zip(const std::filesystem::path& path, std::string code,
                                                                  std::string language) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return std::nullopt;
    std::string xml;
    zip_stat_t stat;
    if (zip_stat_index(archive, 0, 0, &stat) == 0) {
        if (zip_file_t* file = zip_fopen_index(archive, 0, 0)) {
            xml.resize(stat.size);
            auto read = zip_fread(file, xml.data(), stat.size);
            // Cut to the bytes actually read. A failed read leaves the string empty, which ends in
            // nullopt below.
            xml.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
            zip_fclose(file);
        }
    }
    zip_close(archive);
    if (xml.empty()) return std::nullopt;
    // The parser reads from xml, which is declared before the reader and so is destroyed after it.
    detail::Reader reader{xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, detail::kParseOptions)};
    if (!reader.handle) return std::nullopt;
    bible_repo::NewTranslation t{std::move(code), "Reina-Valera 1909", std::move(language), "Dominio público", "zefania", {}, {}};
    int book = 0, chapter = 0, verse = 0;
    bool capturing = false;
    std::string text;
    bool ok = detail::walk(reader.handle, {"NOTE"}, capturing, text, [&](std::string_view name, bool end, bool empty) {
        auto* r = reader.handle;
        if (!end && name == "BIBLEBOOK") {
            book = detail::number(detail::attribute(r, "bnumber"));
            t.books.push_back({static_cast<std::uint8_t>(book), detail::attribute(r, "bname"), detail::attribute(r, "bsname"),
                               book <= 39 ? "OT" : "NT"});
        } else if (!end && name == "CHAPTER") {
            chapter = detail::number(detail::attribute(r, "cnumber"));
        } else if (!end && name == "VERS") {
            verse = detail::number(detail::attribute(r, "vnumber"));
            text.clear();
            // An empty VERS has no end event to switch capturing off again, so it is never
            // switched on.
            capturing = !empty;
        } else if (end && name == "VERS") {
            capturing = false;
            auto tidy = detail::tidy(text);
            // Missing numbers are 0 here and drop the verse. The book is held to 1 to 66 before it
            // is narrowed to one byte.
            if (!tidy.empty() && book >= 1 && book <= 66 && chapter > 0 && verse > 0)
                t.verses.push_back({static_cast<std::uint8_t>(book), static_cast<std::uint16_t>(chapter),
                                    static_cast<std::uint16_t>(verse), std::move(tidy)});
        }
    });
    if (!ok) return std::nullopt;
    detail::drop_repeats(t);
    return t;
}

// OSIS with verse milestones (<verse sID osisID="Ruth.1.1"/> … <verse eID/>), and USFX
// (<book id="MAT">, <c id/>, <v id/> … <ve/>).
inline std::optional<bible_repo::NewTranslation> load_milestones(const std::filesystem::path& path, bool osis,
                                                                 std::string code, std::string name, std::string language) {
    detail::Reader reader{xmlReaderForFile(path.c_str(), nullptr, detail::kParseOptions)};
    if (!reader.handle) return std::nullopt;
    bible_repo::NewTranslation t{std::move(code), std::move(name), std::move(language), std::nullopt,
                                 osis ? "osis" : "usfx", {}, {}};
    int book = 0, chapter = 0, verse = 0;
    bool capturing = false;
    std::string text;
    // Does nothing when no verse is open, so each marker can call it first without checking.
    // Switching capturing off also keeps text between verses out of the next one.
    auto close_verse = [&] {
        if (!capturing) return;
        capturing = false;
        auto tidy = detail::tidy(text);
        if (!tidy.empty() && book > 0 && chapter > 0 && verse > 0)
            t.verses.push_back({static_cast<std::uint8_t>(book), static_cast<std::uint16_t>(chapter),
                                static_cast<std::uint16_t>(verse), std::move(tidy)});
    };
    auto open_book = [&](int number) {
        // The open verse still belongs to the old book, so it has to be stored before the numbers
        // change. Chapter 0 then drops verses that come before the new book's first chapter
        // marker.
        close_verse();
        book = number;
        chapter = 0;
        if (book > 0) t.books.push_back(detail::canonical_book(book));
    };
    auto skipped = osis ? std::initializer_list<std::string_view>{"note", "title"}
                        : std::initializer_list<std::string_view>{"h", "f", "x", "note", "toc", "id", "ide"};
    bool ok = detail::walk(reader.handle, skipped, capturing, text, [&](std::string_view el, bool end, bool) {
        auto* r = reader.handle;
        // Verse text lies between markers, not inside an element, so end events carry nothing;
        // verses close at the next marker.
        if (end) return;
        if (osis && el == "div" && detail::attribute(r, "type") == "book") {
            open_book(detail::book_by_code(detail::attribute(r, "osisID"), true));
        } else if (osis && el == "verse") {
            close_verse();
            // An end milestone has no sID, so id stays empty and the branch stops once the verse
            // is closed. For "Ruth.1.1" the dots are at 4 and 6, giving chapter "1" from position
            // 5 and verse "1" from position 7. An id with fewer than two dots opens no verse.
            auto id = detail::attribute(r, "sID").empty() ? std::string() : detail::attribute(r, "osisID");
            auto first = id.find('.'), second = id.rfind('.');
            if (first == std::string::npos || first == second) return;
            chapter = detail::number(id.substr(first + 1, second - first - 1));
            verse = detail::number(id.substr(second + 1));
            text.clear();
            capturing = true;
        } else if (!osis && el == "book") {
            open_book(detail::book_by_code(detail::attribute(r, "id"), false));
        } else if (!osis && el == "c") {
            close_verse();
            chapter = detail::number(detail::attribute(r, "id"));
        } else if (!osis && el == "v") {
            close_verse();
            verse = detail::number(detail::attribute(r, "id"));
            text.clear();
            capturing = true;
        } else if (!osis && el == "ve") {
            close_verse();
        }
    });
    // The last verse may have no marker after it.
    close_verse();
    if (!ok) return std::nullopt;
    detail::drop_repeats(t);
    return t;
}

}  // namespace orlenta::bible_files
