#pragma once
// "verse_rank", bm25() for the verse full-text table with the same scores, faster for common
// words. bm25() looks up each matched row's length with a statement of its own, which is most of
// the cost when a word matches most verses; verse_rank reads every row length once per
// connection into memory and reads it again only after the database changed.
//
// SQL: verse_rank(bible_fts). The table must be a one-column FTS5 table with a docsize table.
namespace orlenta::verse_rank {

// Makes the function available on every connection opened after this call.
void register_for_new_connections();

}  // namespace orlenta::verse_rank
