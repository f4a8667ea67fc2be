// The verse search gives the hits, scores and order of the plain statement that joins every
// match to its verse and translation and sorts by bm25(); it only skips work for the matches that
// cannot reach the page: other translations' ids, row-length lookups and verse reads.
#include "db/bible_repo.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "db/verse_rank.hpp"
#include "db/verse_translation.hpp"
#include "domain/bible_reference.hpp"
#include "domain/fts_match.hpp"
#include "domain/passage_labels.hpp"

namespace orlenta::bible_repo {
namespace {

using db::DbResult;

// bm25() with the row lengths read once per connection (see verse_rank.hpp); the scores are
// bm25's own.
[[maybe_unused]] const bool kRankRegistered = (verse_rank::register_for_new_connections(), true);
// Other translations' matches are dropped before their verse rows are read.
[[maybe_unused]] const bool kFilterRegistered = (verse_translation::register_for_new_connections(), true);

// The two counts are subqueries because joining books and verses together would multiply their
// rows. A translation without verses has n = 0 and is not listed.
constexpr const char* kListTranslations =
    "SELECT t.code, t.name, t.language, t.copyright, t.source_format,\n"
    "(SELECT count(*) FROM bible_books b WHERE b.translation_id = t.id),\n"
    "(SELECT count(*) FROM bible_verses v WHERE v.translation_id = t.id) AS n\n"
    "FROM bible_translations t WHERE n > 0 ORDER BY t.name COLLATE NOCASE";
constexpr const char* kListBooks =
    "SELECT b.book, b.name, b.abbrev, b.testament FROM bible_books b\n"
    "JOIN bible_translations t ON t.id = b.translation_id WHERE t.code = ?1 ORDER BY b.book";
// max(v.verse) is the highest verse number of the chapter, not a count, so a gap in the numbering
// does not lower it.
constexpr const char* kChapterSizes =
    "SELECT v.book, v.chapter, max(v.verse) FROM bible_verses v JOIN bible_translations t ON t.id = v.translation_id\n"
    "WHERE t.code = ?1 GROUP BY v.book, v.chapter ORDER BY v.book, v.chapter";
// The row values compare chapter first and verse second. From 3:16 to 4:2 this takes 3:17 and 4:1
// but not 4:3; separate conditions on chapter and verse would find nothing there, as no verse is
// both at least 16 and at most 2.
constexpr const char* kVerseRange =
    "SELECT v.chapter, v.verse, v.text FROM bible_verses v JOIN bible_translations t ON t.id = v.translation_id\n"
    "WHERE t.code = ?1 AND v.book = ?2\n"
    "AND (v.chapter, v.verse) >= (?3, ?4) AND (v.chapter, v.verse) <= (?5, ?6)\n"
    "ORDER BY v.chapter, v.verse";
// Only the rows that enter the page read their verse row: the sort keeps the best rows so far
// and computes the other columns of a row only when it enters.
constexpr const char* kSearch =
    "SELECT bible_fts.rowid, ?2,\n"
    "(SELECT v.book FROM bible_verses v WHERE v.id = bible_fts.rowid),\n"
    "(SELECT v.chapter FROM bible_verses v WHERE v.id = bible_fts.rowid),\n"
    "(SELECT v.verse FROM bible_verses v WHERE v.id = bible_fts.rowid),\n"
    "snippet(bible_fts, 0, '[', ']', '…', 16), verse_rank(bible_fts) AS rank\n"
    "FROM bible_fts\n"
    "WHERE bible_fts MATCH ?1 AND verse_in_translation(bible_fts.rowid, ?2)\n"
    "AND bible_fts.rowid BETWEEN ?4 AND ?5\n"
    "ORDER BY rank LIMIT ?3";
// Every verse id of the translation lies in this range; the full-text scan skips the ids outside.
constexpr const char* kIdRange = "SELECT verse_id_bound(?1, 0), verse_id_bound(?1, 1)";

// An integer column that must fit T; a stored value outside its range is a conversion error.
template <class T>
DbResult<T> read_int(const db::Statement& stmt, int column) {
    // The full 64-bit value is checked before it is narrowed. A stored book of 300 would otherwise
    // turn into 44 in a std::uint8_t and pass for a real one.
    auto value = stmt.int64(column);
    if (value < 0 || value > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return std::unexpected(db::SqliteError{SQLITE_MISMATCH, "Integer " + std::to_string(value) +
                                                                    " out of range at index " + std::to_string(column)});
    return static_cast<T>(value);
}

// The column numbers follow the select list of kSearch and must change with it. One value out of
// range ends the whole search with an error, as search_text passes it on.
DbResult<bible::BibleSearchHit> read_hit(const db::Statement& stmt) {
    bible::BibleSearchHit hit;
    hit.id = stmt.int64(0);
    hit.translation = stmt.text(1);
    hit.book = ORLENTA_TRY(read_int<std::uint8_t>(stmt, 2));
    hit.chapter = ORLENTA_TRY(read_int<std::uint16_t>(stmt, 3));
    hit.verse = ORLENTA_TRY(read_int<std::uint16_t>(stmt, 4));
    hit.snippet = stmt.text(5);
    hit.rank = stmt.real(6);
    return hit;
}

// The range and the search read one snapshot, so that the range holds every verse the search sees.
class ReadSnapshot {
public:
    static DbResult<ReadSnapshot> begin(db::Connection& conn) {
        // A savepoint also works inside a transaction that is already open, where BEGIN would
        // fail.
        if (auto r = conn.exec("SAVEPOINT verse_search"); !r) return std::unexpected(r.error());
        return ReadSnapshot(conn);
    }
    // The moved-from object gives up the connection, so RELEASE runs once although begin() hands
    // the guard out through a DbResult.
    ReadSnapshot(ReadSnapshot&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
    ReadSnapshot(const ReadSnapshot&) = delete;
    ~ReadSnapshot() {
        // A destructor cannot return an error, so the result is dropped. The savepoint covers
        // reads only and there is nothing to undo.
        if (conn_) (void)conn_->exec("RELEASE verse_search");
    }

private:
    explicit ReadSnapshot(db::Connection& conn) : conn_(&conn) {}
    db::Connection* conn_;
};

DbResult<std::vector<bible::BibleSearchHit>> search_text(db::Connection& conn, const std::string& expression,
                                                         std::string_view code, std::uint32_t limit) {
    // Declared before the statements and so destroyed after them: the savepoint is released once
    // both handles are gone, also on an early return.
    auto snapshot = ORLENTA_TRY(ReadSnapshot::begin(conn));
    // The range starts out empty: BETWEEN 1 AND 0 matches no row, so without bounds the search
    // finds nothing rather than everything.
    std::int64_t first_id = 1, last_id = 0;
    {
        auto range = ORLENTA_TRY(conn.cached(kIdRange));
        range->bind(1, code);
        if (ORLENTA_TRY(range->step())) {
            first_id = range->int64(0);
            last_id = range->int64(1);
        }
    }
    auto stmt = ORLENTA_TRY(conn.cached(kSearch));
    // The code in ?2 serves twice, as the filter's argument and as the hit's translation column,
    // which spares a lookup of the translation row. The bounds in ?4 and ?5 are those read under
    // the same savepoint.
    stmt->bind(1, expression).bind(2, code).bind(3, static_cast<std::int64_t>(limit)).bind(4, first_id).bind(5, last_id);
    std::vector<bible::BibleSearchHit> hits;
    while (ORLENTA_TRY(stmt->step())) hits.push_back(ORLENTA_TRY(read_hit(*stmt)));
    return hits;
}

}  // namespace

DbResult<std::vector<bible::BibleTranslationInfo>> list_translations(db::Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.cached(kListTranslations));
    std::vector<bible::BibleTranslationInfo> out;
    while (ORLENTA_TRY(stmt->step())) {
        out.push_back({stmt->text(0), stmt->text(1), stmt->text(2), stmt->opt_text(3), stmt->opt_text(4),
                       stmt->int64(5), stmt->int64(6)});
    }
    return out;
}

// Works in two passes: the books first, then one row per chapter, appended to the book it belongs
// to. The second query sorts by book and chapter, so each chapter list comes out ascending. A book
// without verses keeps an empty list, and an unknown code gives an empty result.
DbResult<std::vector<bible::BibleBook>> list_books(db::Connection& conn, std::string_view code) {
    std::vector<bible::BibleBook> books;
    {
        auto stmt = ORLENTA_TRY(conn.cached(kListBooks));
        stmt->bind(1, code);
        while (ORLENTA_TRY(stmt->step()))
            books.push_back({ORLENTA_TRY(read_int<std::uint8_t>(*stmt, 0)), stmt->text(1), stmt->text(2), stmt->text(3), {}});
    }
    auto stmt = ORLENTA_TRY(conn.cached(kChapterSizes));
    stmt->bind(1, code);
    while (ORLENTA_TRY(stmt->step())) {
        auto book = ORLENTA_TRY(read_int<std::uint8_t>(*stmt, 0));
        auto chapter = ORLENTA_TRY(read_int<std::uint16_t>(*stmt, 1));
        auto highest = ORLENTA_TRY(read_int<std::uint16_t>(*stmt, 2));
        auto it = std::ranges::find(books, book, &bible::BibleBook::book);
        // Verses may carry a book number that has no row in bible_books; their chapters are
        // skipped, not listed under a nameless book.
        if (it != books.end()) it->chapters.push_back({chapter, highest});
    }
    return books;
}

// An unknown code matches no row, which is a success and not an error.
DbResult<void> delete_translation(db::Connection& conn, std::string_view code) {
    auto stmt = ORLENTA_TRY(conn.prepare("DELETE FROM bible_translations WHERE code = ?1"));
    stmt.bind(1, code);
    return stmt.run();
}

// Runs kVerseRange once per segment and gathers the rows, then restores book order and removes
// repeats. A reversed segment has its lower bound above its upper one, so its query returns no
// rows.
DbResult<std::vector<bible::BibleVerse>> verses_in_segments(db::Connection& conn, std::string_view code,
                                                            std::uint8_t book,
                                                            const std::vector<bible::Segment>& segments) {
    std::vector<bible::BibleVerse> verses;
    auto stmt = ORLENTA_TRY(conn.cached(kVerseRange));
    for (const auto& segment : segments) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // comes before the binds of each further segment.
        stmt->reset();
        stmt->bind(1, code).bind(2, static_cast<std::int64_t>(book));
        // A segment without a start verse begins at verse 1, and one without an end verse runs to
        // 65535, the largest number a std::uint16_t verse can hold. Chapters 3 to 4 given whole
        // become (3, 1) to (4, 65535).
        stmt->bind(3, static_cast<std::int64_t>(segment.chapter)).bind(4, static_cast<std::int64_t>(segment.verse.value_or(1)));
        stmt->bind(5, static_cast<std::int64_t>(segment.end_chapter));
        stmt->bind(6, static_cast<std::int64_t>(segment.end_verse.value_or(65535)));
        while (ORLENTA_TRY(stmt->step())) {
            verses.push_back({ORLENTA_TRY(read_int<std::uint16_t>(*stmt, 0)), ORLENTA_TRY(read_int<std::uint16_t>(*stmt, 1)),
                              stmt->text(2)});
        }
    }
    // Segments can overlap or come out of order. 3:16-18 with 3:17-20 reads seven rows, which
    // become the five verses 16 to 20. The sort has to come first, since unique() only drops equal
    // neighbours.
    if (verses.size() > 1) {
        auto key = [](const bible::BibleVerse& v) { return std::pair(v.chapter, v.verse); };
        std::ranges::stable_sort(verses, {}, key);
        auto repeated = std::ranges::unique(verses, {}, key);
        verses.erase(repeated.begin(), repeated.end());
    }
    return verses;
}

// The input is tried as a reference first, and only a parse error leads to the full-text search. A
// well-formed reference whose verses are not installed therefore returns a passage result with no
// verses, not text hits.
DbResult<bible::BibleSearchResult> search_verses(db::Connection& conn, std::string_view input, std::string_view code,
                                                 std::optional<std::uint32_t> limit) {
    auto parsed = bible_reference::parse(input);
    if (parsed) {
        bible::ReferenceSearch found;
        found.book = parsed->book;
        found.book_name = passage_slicer::book_display_name(conn, code, parsed->book);
        found.verses = ORLENTA_TRY(verses_in_segments(conn, code, parsed->book, parsed->segments));
        // The label is built while parsed still owns the segments; the next line moves them out.
        found.label = passage_slicer::reference_label(found.book_name, parsed->segments);
        found.segments = std::move(parsed->segments);
        return found;
    }
    bible::TextSearch text;
    text.hint = bible_reference::error_text(parsed.error());
    // No limit means 50, and 500 is cut to 200. A limit of 0 stays 0 and gives no hits.
    auto row_limit = limit ? std::min(*limit, kMaxSearchLimit) : kDefaultSearchLimit;
    // When the input yields no match expression, no query runs; the result then has the hint and
    // an empty hit list.
    if (auto expression = fts::build_match_expression(input))
        text.hits = ORLENTA_TRY(search_text(conn, *expression, code, row_limit));
    return text;
}

// Adds a translation under a new code. The code column is unique, as the ON CONFLICT(code) in
// replace_translation requires, so a code already stored makes the first insert fail here. Each
// failing step returns before the commit.
DbResult<std::int64_t> insert_translation(db::Connection& conn, const NewTranslation& translation) {
    auto tx = ORLENTA_TRY(db::Transaction::begin(conn));
    auto header = ORLENTA_TRY(conn.prepare(
        "INSERT INTO bible_translations (code, name, language, copyright, source_format, installed_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, unixepoch())"));
    header.bind(1, translation.code).bind(2, translation.name).bind(3, translation.language);
    header.bind(4, translation.copyright).bind(5, translation.source_format);
    ORLENTA_TRY(header.run());
    // Read right after the header insert, because each book or verse inserted later changes the
    // connection's last row id.
    auto id = conn.last_insert_rowid();
    auto book = ORLENTA_TRY(conn.prepare(
        "INSERT INTO bible_books (translation_id, book, name, abbrev, testament) VALUES (?1, ?2, ?3, ?4, ?5)"));
    for (const auto& b : translation.books) {
        book.reset();
        book.bind(1, id).bind(2, static_cast<std::int64_t>(b.book)).bind(3, b.name).bind(4, b.abbrev).bind(5, b.testament);
        ORLENTA_TRY(book.run());
    }
    auto verse = ORLENTA_TRY(conn.prepare(
        "INSERT INTO bible_verses (translation_id, book, chapter, verse, text) VALUES (?1, ?2, ?3, ?4, ?5)"));
    for (const auto& v : translation.verses) {
        verse.reset();
        verse.bind(1, id).bind(2, static_cast<std::int64_t>(v.book)).bind(3, static_cast<std::int64_t>(v.chapter));
        verse.bind(4, static_cast<std::int64_t>(v.verse)).bind(5, v.text);
        ORLENTA_TRY(verse.run());
    }
    ORLENTA_TRY(tx.commit());
    return id;
}

// Keeps the translation's row and swaps its contents: pick the records to write, upsert the
// header, find its id, delete the old verses and books, then insert the new ones. The verses
// pointer must be set, as it is dereferenced without a check.
DbResult<std::int64_t> replace_translation(db::Connection& conn, const ImportedTranslation& translation,
                                            const ImportProgress& progress) {
    const auto& verses = *translation.verses;
    // The last record of each verse is the one written.
    std::vector<bool> written(verses.size(), false);
    {
        std::unordered_set<std::uint64_t> seen;
        seen.reserve(verses.size());
        // Walking backwards makes the first sighting of a verse its last record: for the records
        // A, B, A the flags become false, true, true. The test comes before the decrement, so the
        // unsigned index stops at 0 and an empty list is skipped.
        for (std::size_t i = verses.size(); i-- > 0;) {
            const auto& v = verses[i];
            // The book sits above bit 32, the chapter in bits 16 to 31 and the verse in the low
            // 16, so keys differ whenever the verses do, as long as chapter and verse stay below
            // 65536. Chapter 3 verse 16 fills the low half with 196624.
            auto key = (std::uint64_t(v.book) << 32) | (std::uint64_t(v.chapter) << 16) | v.verse;
            written[i] = seen.insert(key).second;
        }
    }
    auto tx = ORLENTA_TRY(db::Transaction::begin(conn));
    // On a known code the upsert changes the row in place and its id stays the same, where a
    // REPLACE would delete the row and insert another.
    auto header = ORLENTA_TRY(conn.prepare(
        "INSERT INTO bible_translations (code, name, language, copyright, source_format, installed_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, unixepoch())\n"
        "ON CONFLICT(code) DO UPDATE SET name = excluded.name, language = excluded.language,\n"
        "copyright = excluded.copyright, source_format = excluded.source_format, installed_at = excluded.installed_at"));
    header.bind(1, translation.code).bind(2, translation.name).bind(3, translation.language);
    header.bind(4, translation.copyright).bind(5, translation.source_format);
    ORLENTA_TRY(header.run());
    // The id is looked up by code because last_insert_rowid() is not set when the upsert takes its
    // update branch.
    auto select = ORLENTA_TRY(conn.prepare("SELECT id FROM bible_translations WHERE code = ?1"));
    select.bind(1, translation.code);
    if (!ORLENTA_TRY(select.step())) return std::unexpected(db::SqliteError{SQLITE_ERROR, "translation row missing"});
    auto id = select.int64(0);
    // Ends the read, so that this select is no longer open while the deletes and inserts run.
    select.reset();
    for (const char* sql : {"DELETE FROM bible_verses WHERE translation_id = ?1", "DELETE FROM bible_books WHERE translation_id = ?1"}) {
        auto remove = ORLENTA_TRY(conn.prepare(sql));
        remove.bind(1, id);
        ORLENTA_TRY(remove.run());
    }
    auto book = ORLENTA_TRY(conn.prepare(
        "INSERT INTO bible_books (translation_id, book, name, abbrev, testament) VALUES (?1, ?2, ?3, ?4, ?5)"));
    for (const auto& b : translation.books) {
        book.reset();
        book.bind(1, id).bind(2, static_cast<std::int64_t>(b.book)).bind(3, b.name).bind(4, b.abbrev).bind(5, b.testament);
        ORLENTA_TRY(book.run());
    }
    // A thousand verses per statement: the full-text table then indexes them in one go, where a
    // statement per verse would flush its pending terms for every row.
    auto verse = ORLENTA_TRY(conn.prepare(
        "INSERT INTO bible_verses (translation_id, book, chapter, verse, text)\n"
        "SELECT ?1, value ->> 0, value ->> 1, value ->> 2, value ->> 3 FROM json_each(?2)"));
    // Progress counts all records, including repeated ones that are not written, so the last call
    // reports done equal to total.
    const std::uint64_t total = verses.size();
    constexpr std::size_t kChunk = 1000;
    // 2500 records make three statements, with progress at 1000, 2000 and 2500. An empty list
    // makes none and reports nothing.
    for (std::size_t start = 0; start < verses.size(); start += kChunk) {
        auto end = std::min(verses.size(), start + kChunk);
        Json rows = Json::array();
        for (std::size_t i = start; i < end; ++i) {
            if (!written[i]) continue;
            const auto& v = verses[i];
            // The positions match value ->> 0 to value ->> 3 in the insert above; a change of
            // order here must be made there too.
            rows.push_back(Json::array({v.book, v.chapter, v.verse, v.text}));
        }
        verse.reset();
        // A chunk whose records are all repeats binds an empty array. json_each then yields no
        // rows, and the statement inserts nothing.
        verse.bind(1, id).bind(2, compact(rows));
        ORLENTA_TRY(verse.run());
        // Runs inside the open transaction, so even the last report comes before the commit, which
        // can still fail.
        if (progress) progress(end, total);
    }
    ORLENTA_TRY(tx.commit());
    return id;
}

DbResult<void> optimize_verse_index(db::Connection& conn) {
    // FTS5 reads an insert into the column named after the table as a command, so this stores no
    // row.
    return conn.exec("INSERT INTO bible_fts(bible_fts) VALUES ('optimize')");
}

}  // namespace orlenta::bible_repo
