/*
 * Builds two small translations in memory and stores them through bible_repo::insert_translation.
 * The tests count on the exact rows: RVT holds 45 verses and 4 books, KJT 3 verses and 1 book, so
 * a verse added here changes expected totals and search hits elsewhere.
 */
#pragma once
// Small translations for the Bible tests: "RVT" (Spanish) with John 3–4, Psalm 23, Jude and a
// few verses for the word search, and "KJT" (English) with part of John 3.
#include <string>

#include <gtest/gtest.h>

#include "db/bible_repo.hpp"

namespace orlenta::testing {

inline bible_repo::NewTranslation spanish_translation() {
    bible_repo::NewTranslation t{"RVT", "Reina Prueba", "es", "Dominio público", "zefania", {}, {}};
    // Rows and verses differ on purpose: books 1, 18, 40 and 62 get verses below but no row here,
    // and book 66 gets a row but no verses.
    t.books = {{19, "Salmos", "Sal", "OT"}, {43, "Juan", "Jn", "NT"}, {65, "Judas", "Jud", "NT"}, {66, "Apocalipsis", "Ap", "NT"}};
    for (int v = 1; v <= 6; ++v) t.verses.push_back({19, 23, static_cast<std::uint16_t>(v), "Salmo veintitrés " + std::to_string(v)});
    t.verses.push_back({43, 3, 16, "Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito"});
    t.verses.push_back({43, 3, 17, "Porque no envió Dios á su Hijo al mundo para que condene al mundo"});
    t.verses.push_back({43, 3, 18, "El que en él cree, no es condenado"});
    t.verses.push_back({43, 3, 19, "Y esta es la condenación: porque la luz vino al mundo"});
    t.verses.push_back({43, 3, 20, "Porque todo aquel que hace lo malo, aborrece la luz"});
    for (int v = 21; v <= 36; ++v) t.verses.push_back({43, 3, static_cast<std::uint16_t>(v), "Juan tres " + std::to_string(v)});
    for (int v = 1; v <= 10; ++v) t.verses.push_back({43, 4, static_cast<std::uint16_t>(v), "Juan cuatro " + std::to_string(v)});
    // Verse 11 is left out, so chapter 4 has 11 verses but a highest number of 12, which tells a
    // maximum from a count.
    t.verses.push_back({43, 4, 12, "Juan cuatro doce"});
    t.verses.push_back({43, 5, 1, "Después de estas cosas, era un día de fiesta"});
    t.verses.push_back({43, 5, 2, "Y hay en Jerusalem á la puerta del ganado un estanque"});
    t.verses.push_back({65, 1, 5, "Os quiero pues amonestar"});
    t.verses.push_back({1, 1, 1, "EN el principio crió Dios los cielos y la tierra"});  // no book row
    t.verses.push_back({62, 4, 8, "El que no ama, no conoce á Dios; porque Dios es amor, y el amor de Dios"});
    t.verses.push_back({18, 34, 28, "Haciendo venir delante de él el clamor del pobre"});
    t.verses.push_back({40, 24, 12, "se resfriará la caridad de muchos; los amores del mundo"});
    return t;
}

inline bible_repo::NewTranslation english_translation() {
    // By bytes the small b of this name sorts after the R of "Reina Prueba"; with case ignored it
    // sorts before.
    bible_repo::NewTranslation t{"KJT", "biblia Nueva", "en", std::nullopt, std::nullopt, {}, {}};
    t.books = {{43, "John", "Jn", "NT"}};
    t.verses.push_back({43, 3, 16, "For God so loved the world"});
    t.verses.push_back({43, 3, 18, "He that believeth on him is not condemned"});
    t.verses.push_back({43, 3, 99, "A verse the primary lacks"});
    return t;
}

// ASSERT_TRUE returns from the function it stands in, so this one must return void. Called from a
// fixture's SetUp, a failure here also keeps the test body from running.
inline void seed_bibles(db::Connection& conn) {
    ASSERT_TRUE(bible_repo::insert_translation(conn, spanish_translation()).has_value());
    ASSERT_TRUE(bible_repo::insert_translation(conn, english_translation()).has_value());
}

}  // namespace orlenta::testing
