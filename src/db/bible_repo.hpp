#pragma once
// The installed Bible translations: listing, books with chapter sizes, removal, verse ranges,
// the verse search and the writing of a whole translation.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/bible_import.hpp"
#include "domain/bible_records.hpp"

namespace orlenta::bible_repo {

inline constexpr std::uint32_t kDefaultSearchLimit = 50;
inline constexpr std::uint32_t kMaxSearchLimit = 200;

db::DbResult<std::vector<bible::BibleTranslationInfo>> list_translations(db::Connection& conn);
db::DbResult<std::vector<bible::BibleBook>> list_books(db::Connection& conn, std::string_view code);
// The cascade removes the books and verses, and the delete trigger their full-text rows.
db::DbResult<void> delete_translation(db::Connection& conn, std::string_view code);

// The union of the segments' verses in book order, each verse once. Unknown translations,
// books outside 1 to 66 and reversed segments give nothing.
db::DbResult<std::vector<bible::BibleVerse>> verses_in_segments(db::Connection& conn, std::string_view code,
                                                                std::uint8_t book,
                                                                const std::vector<bible::Segment>& segments);

// A reference gives its passage; anything else a ranked full-text search, with the parser's
// message as a hint when the input began with a known book.
db::DbResult<bible::BibleSearchResult> search_verses(db::Connection& conn, std::string_view input,
                                                     std::string_view code, std::optional<std::uint32_t> limit);

// A translation as an import writes it.
struct NewBook {
    std::uint8_t book = 0;
    std::string name;
    std::string abbrev;
    std::string testament;  // "OT" or "NT"
};
struct NewVerse {
    std::uint8_t book = 0;
    std::uint16_t chapter = 0;
    std::uint16_t verse = 0;
    std::string text;
};
struct NewTranslation {
    std::string code;
    std::string name;
    std::string language;
    std::optional<std::string> copyright;
    std::optional<std::string> source_format;
    std::vector<NewBook> books;
    std::vector<NewVerse> verses;
};

// Writes the translation, its books and verses in one transaction; the translation's row id.
db::DbResult<std::int64_t> insert_translation(db::Connection& conn, const NewTranslation& translation);

// A translation read from a file, as the import stores it.
struct ImportedTranslation {
    std::string code;
    std::string name;
    std::string language;
    std::optional<std::string> copyright;
    std::string source_format;
    std::vector<bible::ImportBook> books;
    const std::vector<bible::ParsedVerse>* verses = nullptr;
};
// Called with the verse records handled so far and their total.
using ImportProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// In one transaction: creates the translation or updates the row of that code, replaces its books
// and verses, and commits. A verse given more than once is written once, with its last text, so
// the full-text index never holds a row that a replace would leave behind. Progress after every
// 1000th verse record and after the last one.
db::DbResult<std::int64_t> replace_translation(db::Connection& conn, const ImportedTranslation& translation,
                                               const ImportProgress& progress);

// Merges the verse search index's segments.
db::DbResult<void> optimize_verse_index(db::Connection& conn);

}  // namespace orlenta::bible_repo

namespace orlenta::passage_slicer {

// The translation's own name of the book, else the canonical name in its language; never fails.
std::string book_display_name(db::Connection& conn, std::string_view code, int book);

// The passage of a request sliced into slides. No verse at all is an error:
// "No hay versículos para esa referencia en " and the translation code.
AppResult<bible::ScripturePassage> build_passage(db::Connection& conn, const bible::ScriptureRequest& request);

}  // namespace orlenta::passage_slicer
