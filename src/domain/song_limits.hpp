#pragma once
// How much one song may hold. A song past these limits would make every search, snippet and
// listing that touches it slow, so the editor refuses it and an import reports it as a failure.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "domain/song_records.hpp"

namespace orlenta::song_limits {

inline constexpr std::size_t kMaxLyricsChars = 50000;
inline constexpr std::size_t kMaxBlocks = 500;
inline constexpr std::size_t kMaxVerseOrderCodes = 1000;
inline constexpr std::size_t kMaxFieldChars = 1000;  // each of title, authors, copyright, CCLI, key, tags
inline constexpr std::size_t kMaxNotesChars = 20000;

// Unicode code points; a malformed byte counts as one.
std::size_t char_count(std::string_view text);

// The first limit the song goes past, as a message for the user; none when it fits.
std::optional<std::string> song_size_error(const NewSong& song);

// At most `max_chars` characters of the text, "…" when some were left out: for naming an
// oversized song in a report without carrying all of it.
std::string shortened(std::string_view text, std::size_t max_chars = 120);

}  // namespace orlenta::song_limits
