/*
 * Measures a song against the limits in the header and words the first breach as a Spanish
 * message. Blocks and verse-order codes are counted as entries; lyrics and text fields go through
 * one character counter, so a multi-byte letter weighs the same as a plain one. The song is only
 * read, and no message means that it fits.
 */
#include "domain/song_limits.hpp"

#include "base/unicode_text.hpp"

namespace orlenta::song_limits {
namespace {

std::string too_long(std::string_view field, std::size_t limit) {
    return "El campo «" + std::string(field) + "» admite hasta " + std::to_string(limit) + " caracteres";
}

// Length of the texts as if joined by a one-character separator: 5 and 3 characters give 6 + 4 - 1
// = 9. An empty list needs its own case, because subtracting from an unsigned zero would wrap to a
// huge size.
std::size_t joined_chars(const std::vector<std::string>& texts) {
    std::size_t total = 0;
    for (const auto& text : texts) total += char_count(text) + 1;
    return total == 0 ? 0 : total - 1;
}

std::size_t optional_chars(const std::optional<std::string>& text) { return text ? char_count(*text) : 0; }

// The characters of all lines. Stops once past the limit (a character takes at most four
// bytes), so a huge song costs no more than one at the limit.
bool lyrics_over_limit(const std::vector<LyricBlock>& blocks) {
    std::size_t total = 0;
    for (const auto& block : blocks)
        for (const auto& line : block.lines) {
            // Over 200000 bytes, UTF-8 text must exceed 50000 characters, so the line need not be
            // counted.
            if (line.size() > 4 * kMaxLyricsChars) return true;
            total += char_count(line);
            if (total > kMaxLyricsChars) return true;
        }
    return false;
}

}  // namespace

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and add nothing: "é" (C3 A9) counts once.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

std::optional<std::string> song_size_error(const NewSong& song) {
    if (song.blocks.size() > kMaxBlocks)
        return "La letra admite hasta " + std::to_string(kMaxBlocks) + " secciones";
    if (lyrics_over_limit(song.blocks))
        return "La letra admite hasta " + std::to_string(kMaxLyricsChars) + " caracteres";
    if (song.verse_order.size() > kMaxVerseOrderCodes)
        return "El orden de estrofas admite hasta " + std::to_string(kMaxVerseOrderCodes) + " entradas";
    const std::pair<std::string_view, std::size_t> fields[] = {
        {"Título", char_count(song.title)},
        {"Título alterno", optional_chars(song.alt_title)},
        {"Autores", joined_chars(song.authors)},
        {"Copyright", optional_chars(song.copyright)},
        {"CCLI", optional_chars(song.ccli)},
        {"Tono", optional_chars(song.key)},
        {"Etiquetas", joined_chars(song.tags)},
    };
    // Reaching the limit is allowed: 1000 characters pass, 1001 do not. Table order decides which
    // field is named.
    for (const auto& [field, chars] : fields)
        if (chars > kMaxFieldChars) return too_long(field, kMaxFieldChars);
    if (optional_chars(song.notes) > kMaxNotesChars) return too_long("Notas", kMaxNotesChars);
    return std::nullopt;
}

std::string shortened(std::string_view text, std::size_t max_chars) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) text::next_char(text, pos);
    // A text of exactly `max_chars` comes back whole; a cut one gains the ellipsis as an extra
    // character.
    if (pos >= text.size()) return std::string(text);
    return std::string(text.substr(0, pos)) + "…";
}

}  // namespace orlenta::song_limits
