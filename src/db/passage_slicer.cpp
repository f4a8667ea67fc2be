// Building a passage: the verses of the request (and of its parallel translation), sliced into
// slides by the pure half in domain/passage_labels.
#include "db/bible_repo.hpp"
#include "domain/passage_labels.hpp"

namespace orlenta::passage_slicer {
namespace {

// The first row's text of a query on a translation code (and a book); nothing on no row or any
// error. Prepared for this one call.
std::optional<std::string> lookup_text(db::Connection& conn, const char* sql, std::string_view code,
                                       std::optional<int> book = std::nullopt) {
    // The SQL must use ?1 for the code and, when a book is passed, ?2 for the book. A failed
    // prepare looks the same to the caller as a missing row.
    auto stmt = conn.prepare(sql);
    if (!stmt) return std::nullopt;
    stmt->bind(1, code);
    if (book) stmt->bind(2, static_cast<std::int64_t>(*book));
    // The outer test catches a failed step, the inner one a query without rows.
    auto row = stmt->step();
    if (!row || !*row) return std::nullopt;
    return stmt->opt_text(0);
}

}  // namespace

// Prefers the name stored with the translation, then the canonical name in the translation's
// language. An unknown code leaves the language empty but still yields a canonical lookup.
std::string book_display_name(db::Connection& conn, std::string_view code, int book) {
    if (auto stored = lookup_text(conn,
                                  "SELECT b.name FROM bible_books b JOIN bible_translations t ON t.id = b.translation_id "
                                  "WHERE t.code = ?1 AND b.book = ?2",
                                  code, book))
        return *stored;
    auto language = lookup_text(conn, "SELECT language FROM bible_translations WHERE code = ?1", code);
    return canonical_book_name(language.value_or(""), book);
}

AppResult<bible::ScripturePassage> build_passage(db::Connection& conn, const bible::ScriptureRequest& request) {
    auto primary = bible_repo::verses_in_segments(conn, request.translation, request.book, request.segments);
    if (!primary) return std::unexpected(db::to_app_error(primary.error()));
    if (primary->empty())
        return std::unexpected(AppError::message("No hay versículos para esa referencia en " + request.translation));
    // Naming the same translation twice counts as a single one; otherwise each verse would appear
    // as two identical lines.
    bool parallel = request.secondary && *request.secondary != request.translation;
    std::vector<bible::BibleVerse> secondary;
    if (parallel) {
        auto found = bible_repo::verses_in_segments(conn, *request.secondary, request.book, request.segments);
        if (!found) return std::unexpected(db::to_app_error(found.error()));
        secondary = std::move(*found);
    }
    std::vector<PassageVerse> verses;
    verses.reserve(primary->size());
    // The primary translation decides which verses appear. If it has 3:16 and 3:17 and the
    // secondary has just 3:16, the first gets two lines and the second one; a verse found only in
    // the secondary is dropped. Verses pair by chapter and number, not by position, so a gap does
    // not shift later pairs.
    for (auto& verse : *primary) {
        PassageVerse passage_verse{verse.chapter, verse.verse, {std::move(verse.text)}};
        auto match = std::ranges::find_if(secondary, [&](const bible::BibleVerse& other) {
            return other.chapter == verse.chapter && other.verse == verse.verse;
        });
        if (match != secondary.end()) passage_verse.lines.push_back(match->text);
        verses.push_back(std::move(passage_verse));
    }
    auto book_name = book_display_name(conn, request.translation, request.book);
    bible::ScripturePassage passage;
    // The subtitle names both translations even when the secondary returned no verses, which is
    // not an error.
    passage.subtitle = parallel ? request.translation + " / " + *request.secondary : request.translation;
    passage.title = reference_label(book_name, request.segments);
    passage.slides = make_slides(verses, request.mode, book_name, passage.subtitle);
    return passage;
}

}  // namespace orlenta::passage_slicer
