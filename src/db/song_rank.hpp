#pragma once
// "song_rank", a full-text ranking function for one page of results: for the rows that can
// reach the first `page` places it returns exactly what bm25() returns with the same weights;
// every other row gets a value that sorts after that page. Such rows skip the row-length lookup,
// which is most of the cost of ranking a common prefix.
//
// SQL: song_rank(songs_fts, page, weight_1, … weight_n), page >= 0; page 0 ranks every row
// exactly. It keeps per-statement state, so each row must be ranked once, in the order the
// full-text scan visits them (use it only where the full-text table is the outer loop).
namespace orlenta::song_rank {

// Makes the function available on every connection opened after this call.
void register_for_new_connections();

}  // namespace orlenta::song_rank
