#pragma once
// Snippets of song lyrics whose cost does not grow with the size of the lyrics.
//
// SQLite's snippet() scores every match of a row against every other one and reads the whole
// column, so a row with thousands of matches takes seconds. For rows with few matches in
// lyrics of ordinary length it is kept as it is; other rows get "song_snippet", which looks only
// at the start of the lyrics.
//
// SQL: song_snippet_fits(songs_fts, column) is 1 when snippet() is cheap for the row;
// song_snippet(songs_fts, column, open, close, ellipsis, tokens) takes snippet()'s arguments.
#include <cstddef>

namespace orlenta::song_snippet {

inline constexpr int kMaxSnippetMatches = 400;
inline constexpr int kMaxSnippetTokens = 20000;
// How much of the lyrics song_snippet reads.
inline constexpr std::size_t kPrefixBytes = 8192;

// The snippet expression of the lyrics column of songs_fts.
inline constexpr const char* kLyricsSnippetSql =
    "CASE WHEN song_snippet_fits(songs_fts, 3) THEN snippet(songs_fts, 3, '[', ']', '…', 10) "
    "ELSE song_snippet(songs_fts, 3, '[', ']', '…', 10) END";

// Makes both functions available on every connection opened after this call.
void register_for_new_connections();

}  // namespace orlenta::song_snippet
