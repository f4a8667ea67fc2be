#pragma once
// "verse_in_translation(rowid, code)": whether the verse with that id belongs to the translation
// with that code, from a map of every verse's translation read once per connection and again
// only after the database changed. It lets the verse search drop other translations' matches
// before it joins the verse rows. A verse the map does not know counts as belonging, so the
// search's own join condition still decides; the function never drops a verse of the code.
namespace orlenta::verse_translation {

// Makes the function available on every connection opened after this call.
void register_for_new_connections();

}  // namespace orlenta::verse_translation
