/*
 * Turns a Bible file into a summary or into a stored translation. Both functions parse through
 * read_bible_file and wrap its error text in an AppError. The import then builds one record from
 * the caller's metadata and the parsed content, and hands it to the repository on the main
 * connection.
 */
#include "services/bible_import.hpp"

#include "base/log.hpp"
#include "base/unicode_text.hpp"
#include "core/progress.hpp"
#include "db/bible_repo.hpp"
#include "services/bible_readers.hpp"

namespace orlenta::bible_import {

AppResult<bible::BibleDetection> detect_bible_file(const std::filesystem::path& path) {
    auto parsed = bible_readers::read_bible_file(path);
    if (!parsed) return std::unexpected(AppError::message(std::move(parsed).error()));
    return bible::detect_summary(*parsed);
}

AppResult<bible::BibleImportReport> run_bible_import(AppState& state, const std::filesystem::path& path,
                                                     const bible::BibleMeta& meta, Channel* progress) {
    auto parsed = bible_readers::read_bible_file(path);
    if (!parsed) return std::unexpected(AppError::message(std::move(parsed).error()));

    bible_repo::ImportedTranslation translation;
    translation.code = meta.code;
    translation.name = std::string(text::trim(meta.name));
    translation.language = std::string(text::trim(meta.language));
    // "und" is the standard code for an undetermined language. It is filled in before
    // import_books, which takes the language as an argument.
    if (translation.language.empty()) translation.language = "und";
    translation.copyright = meta.copyright;
    translation.source_format = std::string(bible::format_info(parsed->format).stored);
    translation.books = bible::import_books(*parsed, translation.language);
    // A pointer into `parsed`, not a copy, so `parsed` must stay alive and unmoved until
    // replace_translation returns.
    translation.verses = &parsed->verses;

    return with_main_connection(state, [&](db::Connection& conn) -> AppResult<bible::BibleImportReport> {
        auto stored = bible_repo::replace_translation(conn, translation, [&](std::uint64_t done, std::uint64_t total) {
            // `progress` may be null, in which case the import runs without reporting.
            if (progress) report_progress(*progress, done, total);
        });
        if (!stored) return std::unexpected(db::to_app_error(stored.error()));
        // The translation is committed and usable; a failed merge of the index only costs speed.
        if (auto optimized = bible_repo::optimize_verse_index(conn); !optimized)
            log::warn("orlenta_lib::bibles",
                      "no se pudo optimizar el índice de búsqueda de versículos: " + optimized.error().message);
        // The counts come from the data handed to the repository.
        return bible::BibleImportReport{translation.code, translation.books.size(), parsed->verses.size()};
    });
}

}  // namespace orlenta::bible_import
