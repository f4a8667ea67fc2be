#pragma once
// The 66 books of the canonical order, Genesis to Revelation: book number n is row n - 1.
#include <array>
#include <cstdint>
#include <string_view>

namespace orlenta::bible {

struct BookInfo {
    std::string_view osis;
    std::string_view usfm;
    std::string_view name_es;
    std::string_view name_en;
    // Lower-case abbreviations and other names joined by "|"; one may hold spaces, never a comma.
    std::string_view aliases;
};

inline constexpr std::size_t kBookCount = 66;

extern const std::array<BookInfo, kBookCount> CANONICAL_BOOKS;

// Books of one chapter: after them a bare number is a verse of chapter 1.
inline constexpr std::array<std::uint8_t, 5> SINGLE_CHAPTER_BOOKS = {31, 57, 63, 64, 65};

// The row of a book number from 1 to 66, nullptr otherwise.
const BookInfo* book_info(int book);

}  // namespace orlenta::bible
