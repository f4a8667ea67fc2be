#pragma once
// RTF documents turned into plain text, and plain text tidied. Usable on its own: the
// EasyWorship reader converts its stored lyrics with it too.
#include <string>
#include <string_view>

namespace orlenta::import_engine {

// Keeps the visible text with its paragraph breaks and a few typographic characters; drops
// formatting, font and colour tables, pictures and other hidden destinations. Text that does
// not start with "{\rtf" is only normalised. Never fails: malformed RTF gives what it can.
std::string rtf_to_text(std::string_view text);

// LF line ends, no-break spaces as spaces, white space runs as one space, trimmed lines, at
// most one empty line in a row, the whole trimmed.
std::string normalize_plain_text(std::string_view text);

}  // namespace orlenta::import_engine
