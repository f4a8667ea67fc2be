#pragma once
// The pure half of the passage builder: titles and slide labels, and the cutting of a passage's
// verses into slides. Numbers are written in decimal; the dash is "-".
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/bible_records.hpp"

namespace orlenta::passage_slicer {

// One verse while a passage is built: its primary text, then the parallel one when there is one.
struct PassageVerse {
    std::uint16_t chapter = 0;
    std::uint16_t verse = 0;
    std::vector<std::string> lines;
};

// "Juan 3:16-18, 20": the book name and each segment's label joined with ", ".
std::string reference_label(std::string_view book_name, const std::vector<bible::Segment>& segments);

// The verse alone when it stays in the previous segment's end chapter, else "chapter:verse".
std::string verse_start_label(bool not_first, std::uint16_t previous_end_chapter, std::uint16_t chapter,
                              std::uint16_t verse);

// "3:16-17", "3:16, 18", "3:35-36; 4:1".
std::string slide_label(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& verses);

// The verses' groups, as consecutive index ranges [first, last); a verse is never split and no
// group is empty.
std::vector<std::pair<std::size_t, std::size_t>> group_verses(const std::vector<PassageVerse>& verses,
                                                               const bible::SliceMode& mode);

// The Spanish name for a language that begins with "es" (after trimming and lower-casing),
// else the English one; "?" for a book outside 1 to 66.
std::string canonical_book_name(std::string_view language, int book);

// The slides of the verses, each with its label, lines and reference line.
std::vector<bible::ScriptureSlide> make_slides(const std::vector<PassageVerse>& verses, const bible::SliceMode& mode,
                                               std::string_view book_name, std::string_view subtitle);

}  // namespace orlenta::passage_slicer
