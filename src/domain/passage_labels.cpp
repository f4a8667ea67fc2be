/*
 * Words the names of Bible passages and cuts their verses into slides. reference_label describes a
 * whole passage through segment_label, which leans on verse_start_label to drop a chapter number
 * already told. make_slides is the other path: group_verses picks index ranges, slide_label names
 * each range, and the lines are copied with verse numbers where a slide holds several verses.
 * Nothing is kept between calls, and verses are taken in the order given, neither sorted nor
 * checked for duplicates.
 */
#include "domain/passage_labels.hpp"

#include <algorithm>

#include "base/unicode_text.hpp"
#include "domain/bible_books.hpp"

namespace orlenta::passage_slicer {
namespace {

// The shape depends on which verse bounds are set. With both set, a segment inside one chapter may
// shorten its start: 3:20 after a segment that ended in chapter 3 becomes "20". One that crosses
// chapters keeps both numbers, as in "3:16-4:2".
std::string segment_label(const bible::Segment& s, bool not_first, std::uint16_t previous_end) {
    auto c = std::to_string(s.chapter);
    auto ec = std::to_string(s.end_chapter);
    if (s.verse && s.end_verse) {
        if (s.chapter != s.end_chapter) return c + ":" + std::to_string(*s.verse) + "-" + ec + ":" + std::to_string(*s.end_verse);
        auto start = verse_start_label(not_first, previous_end, s.chapter, *s.verse);
        if (*s.verse != *s.end_verse) return start + "-" + std::to_string(*s.end_verse);
        return start;
    }
    // One bound alone leaves the other side open: a missing start counts as verse 1 and a missing
    // end is written "fin", so chapter 3 from verse 16 on reads "3:16-3:fin".
    if (s.verse || s.end_verse)
        return c + ":" + std::to_string(s.verse.value_or(1)) + "-" + ec + ":" +
               (s.end_verse ? std::to_string(*s.end_verse) : std::string("fin"));
    if (s.chapter != s.end_chapter) return c + "-" + ec;
    return c;
}

// Counts code points, not bytes, so accented letters do not fill a slide sooner: "fé" is three
// bytes but counts as 2.
std::size_t char_count(const PassageVerse& verse) {
    std::size_t count = 0;
    for (const auto& line : verse.lines)
        for (unsigned char byte : line) count += (byte & 0xC0) != 0x80;  // lead bytes only
    return count;
}

}  // namespace

std::string verse_start_label(bool not_first, std::uint16_t previous_end_chapter, std::uint16_t chapter,
                              std::uint16_t verse) {
    if (not_first && previous_end_chapter == chapter) return std::to_string(verse);
    return std::to_string(chapter) + ":" + std::to_string(verse);
}

std::string reference_label(std::string_view book_name, const std::vector<bible::Segment>& segments) {
    std::string out(book_name);
    out += ' ';
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) out += ", ";
        out += segment_label(segments[i], i > 0, i > 0 ? segments[i - 1].end_chapter : 0);
    }
    return out;
}

std::string slide_label(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& verses) {
    struct Run {
        std::uint16_t chapter;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> ranges;
    };
    std::vector<Run> runs;
    for (auto [chapter, verse] : verses) {
        if (runs.empty() || runs.back().chapter != chapter) runs.push_back({chapter, {}});
        auto& ranges = runs.back().ranges;
        // The sum is done in int, so 65535 + 1 does not wrap to 0. Only the next number extends a
        // range: 16, 17, 20 in chapter 3 gives "3:16-17, 20", and a repeated verse opens a range
        // of its own.
        if (!ranges.empty() && static_cast<int>(verse) == ranges.back().second + 1) ranges.back().second = verse;
        else ranges.emplace_back(verse, verse);
    }
    std::string out;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (r > 0) out += "; ";
        out += std::to_string(runs[r].chapter) + ":";
        for (std::size_t i = 0; i < runs[r].ranges.size(); ++i) {
            auto [first, last] = runs[r].ranges[i];
            if (i > 0) out += ", ";
            out += std::to_string(first);
            if (last != first) out += "-" + std::to_string(last);
        }
    }
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> group_verses(const std::vector<PassageVerse>& verses,
                                                               const bible::SliceMode& mode) {
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    if (const auto* by_count = std::get_if<bible::SliceVerses>(&mode)) {
        // A step of 0 would never move start forward, so the count is raised to at least 1.
        std::size_t n = std::max<std::size_t>(by_count->count, 1);
        for (std::size_t start = 0; start < verses.size(); start += n)
            groups.emplace_back(start, std::min(start + n, verses.size()));
        return groups;
    }
    std::size_t limit = std::max<std::size_t>(std::get<bible::SliceLength>(mode).max_chars, 1);
    std::size_t start = 0;
    std::size_t total = 0;
    for (std::size_t i = 0; i < verses.size(); ++i) {
        auto size = char_count(verses[i]);
        // The test i > start lets a verse longer than the limit stand alone instead of closing an
        // empty group. With limit 10 and sizes 6, 5, 4 the groups are [0, 1) and [1, 3).
        if (i > start && total + size > limit) {
            groups.emplace_back(start, i);
            start = i;
            total = 0;
        }
        total += size;
    }
    if (start < verses.size()) groups.emplace_back(start, verses.size());
    return groups;
}

std::string canonical_book_name(std::string_view language, int book) {
    const auto* info = bible::book_info(book);
    if (!info) return "?";
    auto lower = text::lower_each(text::trim(language));
    return std::string(lower.starts_with("es") ? info->name_es : info->name_en);
}

std::vector<bible::ScriptureSlide> make_slides(const std::vector<PassageVerse>& verses, const bible::SliceMode& mode,
                                               std::string_view book_name, std::string_view subtitle) {
    std::vector<bible::ScriptureSlide> slides;
    for (auto [first, last] : group_verses(verses, mode)) {
        bible::ScriptureSlide slide;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
        bool numbered = last - first >= 2;
        for (auto i = first; i < last; ++i) {
            const auto& verse = verses[i];
            pairs.emplace_back(verse.chapter, verse.verse);
            // The number goes before a verse's first line only, so a parallel text below it stays
            // unnumbered.
            for (std::size_t l = 0; l < verse.lines.size(); ++l)
                slide.lines.push_back(numbered && l == 0 ? std::to_string(verse.verse) + " " + verse.lines[l] : verse.lines[l]);
        }
        slide.label = slide_label(pairs);
        slide.reference = std::string(book_name) + " " + slide.label;
        if (!subtitle.empty()) slide.reference += std::string(" · ") + std::string(subtitle);
        slides.push_back(std::move(slide));
    }
    return slides;
}

}  // namespace orlenta::passage_slicer
