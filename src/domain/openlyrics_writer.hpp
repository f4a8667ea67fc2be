#pragma once
// A stored song as an OpenLyrics 0.8 document: titles, authors, copyright, CCLI number, verse
// order, key, tempo, themes (our tags), one comment (our notes) and one verse per block.
// One element per line, two spaces of indent per level, LF after every line.
#include <string>
#include <string_view>

#include "domain/song_records.hpp"

namespace orlenta::openlyrics {

inline constexpr const char* kNamespace = "http://openlyrics.info/namespace/2009/song";

// Element content: & < > and the double quote escaped, the apostrophe left alone.
std::string xml_escape(std::string_view text);

std::string build_openlyrics_xml(const Song& song);

}  // namespace orlenta::openlyrics
