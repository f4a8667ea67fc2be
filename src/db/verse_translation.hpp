#pragma once
// "verse_in_translation(rowid, code)": whether the verse with that id belongs to the translation
// with that code, from a map of every verse's translation read once per connection and again
// only after the database changed. It lets the verse search rank one translation's matches
// without reading their verse rows. The code must be a bound parameter or a literal: the map is
// checked once per statement, inside the statement's own read snapshot. When the map cannot be
// read the statement fails.
//
// "verse_id_bound(code, 0 or 1)": the first or the last verse id of the translation, from the
// same map (1 and 0 for an unknown code), so that the full-text scan can skip other ids.
namespace orlenta::verse_translation {

// Makes the functions available on every connection opened after this call.
void register_for_new_connections();

}  // namespace orlenta::verse_translation
