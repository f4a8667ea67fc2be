#pragma once
// What a Bible file holds once read: format, metadata, book names and verses, plus the small
// text rules the readers share (numbers in attributes, book codes, language codes).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace orlenta::bible {

enum class BibleFormat { osis, zefania, usfx, open_song, open_lp };

// The formats by their stable id (the JSON value) and the source format stored with a translation.
struct BibleFormatInfo {
    BibleFormat format;
    std::string_view id;
    std::string_view stored;
};
inline constexpr BibleFormatInfo BIBLE_FORMATS[] = {
    {BibleFormat::osis, "osis", "osis"},
    {BibleFormat::zefania, "zefania", "zefania"},
    {BibleFormat::usfx, "usfx", "usfx"},
    {BibleFormat::open_song, "open_song", "opensong"},
    {BibleFormat::open_lp, "open_lp", "openlp"},
};
const BibleFormatInfo& format_info(BibleFormat format);

struct BibleMeta {
    std::string code;
    std::string name;
    std::string language;
    std::optional<std::string> copyright;
    bool operator==(const BibleMeta&) const = default;
};

struct ParsedBook {
    std::uint8_t book = 0;
    std::string name;
    bool operator==(const ParsedBook&) const = default;
};

struct ParsedVerse {
    std::string text;
    std::uint16_t chapter = 0;
    std::uint16_t verse = 0;
    std::uint8_t book = 0;
    bool operator==(const ParsedVerse&) const = default;
};

struct ParsedBible {
    BibleFormat format = BibleFormat::osis;
    BibleMeta meta;
    std::vector<ParsedBook> books;
    std::vector<ParsedVerse> verses;
};

// A reading failure is one Spanish text.
template <class T>
using ReadResult = std::expected<T, std::string>;

inline constexpr const char* kNoVersesText = "No se encontraron versículos en el archivo";

// Keeps the verse when the book is 1 to 66, chapter and verse are not 0 and the text, its white
// space collapsed to single spaces, is not empty.
void push_verse(std::vector<ParsedVerse>& verses, unsigned book, unsigned chapter, unsigned verse, std::string_view text);
ReadResult<ParsedBible> finish_parsed_bible(BibleFormat format, BibleMeta meta, std::vector<ParsedBook> books,
                                            std::vector<ParsedVerse> verses);

// The first run of ASCII digits, when it fits 16 bits.
std::optional<std::uint16_t> number_of(std::string_view text);
// OSIS id, then USFM code, ASCII case ignored.
std::optional<std::uint8_t> lookup_book_code(std::string_view code);
std::string map_language_code(std::string_view text);
std::string keep_ascii_alphanumerics(std::string_view text);
// keep_ascii_alphanumerics, upper-cased.
std::string normalize_code(std::string_view text);

// Name and code fall back to the file stem; the code becomes at most 12 upper-case letters and
// digits; a blank copyright is absent.
void complete_meta(BibleMeta& meta, const std::filesystem::path& path);

// The import's summary of a read file, and the result of an import.
struct BibleDetection {
    BibleFormat format;
    BibleMeta meta;
    std::size_t books = 0;
    std::size_t verses = 0;
};
BibleDetection detect_summary(const ParsedBible& bible);

struct BibleImportReport {
    std::string code;
    std::size_t books = 0;
    std::size_t verses = 0;
};

Json bible_meta_json(const BibleMeta& meta);
Json bible_detection_json(const BibleDetection& detection);
Json bible_import_report_json(const BibleImportReport& report);
// Strict: code, name and language texts, copyright a text or null.
BibleMeta read_bible_meta(const Json& json);

// The book rows an import writes: one per book number among the verses, ascending, named by the
// file (the last name given wins) or by the canonical table in Spanish or English.
struct ImportBook {
    std::uint8_t book = 0;
    std::string name;
    std::string abbrev;
    std::string testament;
};
std::vector<ImportBook> import_books(const ParsedBible& bible, std::string_view language);

}  // namespace orlenta::bible
