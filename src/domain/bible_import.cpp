/*
 * Shared rules for turning a read Bible file into rows ready to import. Verses are collected
 * through push_verse, which drops unusable ones, and finish_parsed_bible refuses a result without
 * verses. Metadata is then completed from the file name, and the parsed Bible can be summarised
 * for detection or reduced to its book rows. Those last two steps index small tables by book
 * number, so they rely on the 1 to 66 range that push_verse keeps.
 */
#include "domain/bible_import.hpp"

#include <algorithm>
#include <map>

#include "base/unicode_text.hpp"
#include "domain/bible_books.hpp"
#include "domain/service_items_strict_json.hpp"

namespace orlenta::bible {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, {}, ascii_lower, ascii_lower);
}

}  // namespace

const BibleFormatInfo& format_info(BibleFormat format) {
    for (const auto& info : BIBLE_FORMATS)
        if (info.format == format) return info;
    // Reached only for a value outside the table; the first row stands in so that the returned
    // reference is valid.
    return BIBLE_FORMATS[0];
}

void push_verse(std::vector<ParsedVerse>& verses, unsigned book, unsigned chapter, unsigned verse, std::string_view text) {
    // The upper bounds make the narrowing casts below lossless. A verse out of range is dropped
    // silently, so one bad entry does not fail the whole file.
    if (book < 1 || book > 66 || chapter == 0 || verse == 0 || chapter > 65535 || verse > 65535) return;
    std::string joined;
    joined.reserve(text.size());
    // Joining the pieces with one space also removes white space at both ends: "  In   the
    // beginning " becomes "In the beginning", and a text of white space alone stays empty and is
    // dropped.
    for (auto piece : text::split_whitespace(text)) {
        if (!joined.empty()) joined += ' ';
        joined += piece;
    }
    if (joined.empty()) return;
    verses.push_back({std::move(joined), static_cast<std::uint16_t>(chapter), static_cast<std::uint16_t>(verse),
                      static_cast<std::uint8_t>(book)});
}

ReadResult<ParsedBible> finish_parsed_bible(BibleFormat format, BibleMeta meta, std::vector<ParsedBook> books,
                                            std::vector<ParsedVerse> verses) {
    if (verses.empty()) return std::unexpected(std::string(kNoVersesText));
    return ParsedBible{format, std::move(meta), std::move(books), std::move(verses)};
}

std::optional<std::uint16_t> number_of(std::string_view text) {
    // Text before the first digit is skipped and reading stops at the next non-digit, so "v12-14"
    // gives 12.
    auto start = std::ranges::find_if(text, [](char c) { return c >= '0' && c <= '9'; });
    if (start == text.end()) return std::nullopt;
    std::uint32_t value = 0;
    for (auto it = start; it != text.end() && *it >= '0' && *it <= '9'; ++it) {
        value = value * 10 + static_cast<std::uint32_t>(*it - '0');
        // Tested after each digit, so the 32-bit value cannot overflow however long the run is.
        // "70000" gives nothing, not a cut-off number.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<std::uint8_t> lookup_book_code(std::string_view code) {
    code = text::trim(code);
    // The OSIS ids of all books are tried before any USFM code, so an OSIS match on a later row
    // wins over a USFM match on an earlier one.
    for (std::size_t i = 0; i < CANONICAL_BOOKS.size(); ++i)
        if (equal_ascii_nocase(code, CANONICAL_BOOKS[i].osis)) return static_cast<std::uint8_t>(i + 1);
    for (std::size_t i = 0; i < CANONICAL_BOOKS.size(); ++i)
        if (equal_ascii_nocase(code, CANONICAL_BOOKS[i].usfm)) return static_cast<std::uint8_t>(i + 1);
    return std::nullopt;
}

std::string map_language_code(std::string_view text) {
    auto lowered = text::lower_each(text::trim(text));
    std::string_view base = lowered;
    // Cuts off a region: "es-MX" and "pt_BR" become "es" and "pt". Without a separator,
    // find_first_of gives npos and the whole text stays.
    base = base.substr(0, base.find_first_of("_-"));
    static constexpr std::pair<std::string_view, std::string_view> kForms[] = {
        {"es", "es"}, {"spa", "es"}, {"esp", "es"}, {"spanish", "es"}, {"español", "es"},
        {"en", "en"}, {"eng", "en"}, {"english", "en"},
        {"pt", "pt"}, {"por", "pt"}, {"portuguese", "pt"},
        {"fr", "fr"}, {"fra", "fr"}, {"fre", "fr"}, {"french", "fr"},
        {"de", "de"}, {"deu", "de"}, {"ger", "de"}, {"german", "de"},
        {"it", "it"}, {"ita", "it"}, {"italian", "it"},
    };
    for (const auto& [form, code] : kForms)
        if (base == form) return std::string(code);
    // An unknown language gives an empty string, which callers must tell apart from a code.
    return {};
}

std::string keep_ascii_alphanumerics(std::string_view text) {
    std::string out;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    return out;
}

std::string normalize_code(std::string_view text) {
    auto out = keep_ascii_alphanumerics(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

void complete_meta(BibleMeta& meta, const std::filesystem::path& path) {
    auto file = path.filename().string();
    auto dot = file.rfind('.');
    // Only the last extension goes, so "RV.1960.xml" gives "RV.1960". A name whose only dot comes
    // first, such as ".bible", is kept whole.
    std::string stem = (dot == std::string::npos || dot == 0) ? file : file.substr(0, dot);
    // Anything that is not UTF-8 reads as U+FFFD.
    std::string clean;
    // next_char moves pos forward past each character it reads, which is what ends this loop.
    for (std::size_t pos = 0; pos < stem.size();) text::append_utf8(clean, text::next_char(stem, pos));
    if (text::trim(meta.name).empty()) meta.name = clean;
    meta.name = std::string(text::trim(meta.name));
    // The fallback is the file stem, not the name settled above, so a file that gives a name but
    // no code still gets its code from the file name: "RV.1960" becomes "RV1960".
    if (text::trim(meta.code).empty()) meta.code = clean;
    // Normalising comes before the cut, so the 12 places are spent on kept characters and the cut
    // cannot split a multi-byte one.
    meta.code = normalize_code(meta.code).substr(0, 12);
    if (meta.copyright) {
        meta.copyright = std::string(text::trim(*meta.copyright));
        if (meta.copyright->empty()) meta.copyright.reset();
    }
}

BibleDetection detect_summary(const ParsedBible& bible) {
    // Indexed directly by book number; slot 0 is unused, so book 66 needs 67 slots.
    bool seen[67] = {};
    std::size_t books = 0;
    // Counts distinct books that have verses, whatever the file's own book list says.
    for (const auto& v : bible.verses)
        if (!seen[v.book]) seen[v.book] = true, ++books;
    return {bible.format, bible.meta, books, bible.verses.size()};
}

Json bible_meta_json(const BibleMeta& meta) {
    Json out = Json::object();
    out["code"] = meta.code;
    out["name"] = meta.name;
    out["language"] = meta.language;
    out["copyright"] = meta.copyright ? Json(*meta.copyright) : Json(nullptr);
    return out;
}

Json bible_detection_json(const BibleDetection& detection) {
    Json out = Json::object();
    out["format"] = format_info(detection.format).id;
    out["meta"] = bible_meta_json(detection.meta);
    out["books"] = detection.books;
    out["verses"] = detection.verses;
    return out;
}

Json bible_import_report_json(const BibleImportReport& report) {
    Json out = Json::object();
    out["code"] = report.code;
    out["books"] = report.books;
    out["verses"] = report.verses;
    return out;
}

BibleMeta read_bible_meta(const Json& json) {
    using namespace service_items::strict_json;
    // Optionals tell a member that never appeared from one that holds an empty text.
    std::optional<std::string> code, name, language;
    std::optional<std::string> copyright;
    each_member(json, "struct BibleMeta", [&](std::string_view member, const Json& v) {
        if (member == "code") code = read_string(v);
        else if (member == "name") name = read_string(v);
        else if (member == "language") language = read_string(v);
        else if (member == "copyright") copyright = read_optional_string(v);
    });
    return {need(std::move(code), "code"), need(std::move(name), "name"), need(std::move(language), "language"),
            std::move(copyright)};
}

std::vector<ImportBook> import_books(const ParsedBible& bible, std::string_view language) {
    std::map<int, std::string_view> named;
    // The views point into bible.books, so they stay valid as long as the parsed Bible does;
    // row.name below takes its own copy.
    for (const auto& b : bible.books) named[b.book] = b.name;
    bool spanish = text::lower_each(language).starts_with("es");
    bool present[67] = {};
    // Verses decide which books get a row: a book that is named but has no verses is left out.
    for (const auto& v : bible.verses) present[v.book] = true;
    std::vector<ImportBook> out;
    for (int book = 1; book <= 66; ++book) {
        if (!present[book]) continue;
        // Books 1 to 39 are marked "OT" and 40 to 66 "NT".
        ImportBook row{static_cast<std::uint8_t>(book), {}, {}, book <= 39 ? "OT" : "NT"};
        if (auto it = named.find(book); it != named.end()) row.name = std::string(it->second);
        else {
            const auto& info = CANONICAL_BOOKS[static_cast<std::size_t>(book - 1)];
            row.name = std::string(spanish ? info.name_es : info.name_en);
        }
        // The first three characters that are not white space, case kept.
        int taken = 0;
        // Counts characters, not bytes, so an accented letter is never split: "1 Samuel" gives
        // "1Sa" and "Génesis" gives "Gén". A shorter name gives a shorter abbreviation.
        for (std::size_t pos = 0; pos < row.name.size() && taken < 3;) {
            auto c = text::next_char(row.name, pos);
            if (text::is_white_space(c)) continue;
            text::append_utf8(row.abbrev, c);
            ++taken;
        }
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace orlenta::bible
