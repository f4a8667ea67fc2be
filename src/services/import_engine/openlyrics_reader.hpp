#pragma once
// OpenLyrics, the XML format for song lyrics, and the lyrics column of OpenLP song databases.
//
// Read from an OpenLyrics document: every `title` (first: title, second: alternative title),
// `author`, the last `copyright`, `ccliNo` and `verseOrder`, and one block per `verse` element
// whose `name` (v1, c, b2 …) gives kind and number. Lyrics are the text inside `lines`; only a
// self-closing `br` breaks a line, `comment` inside `lines` is not lyrics, chord marks vanish.
// Namespace, version, key, tempo and themes are not read.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/import_engine/import_engine.hpp"

namespace orlenta::import_engine {

struct OpenLyricsDocument {
    std::vector<std::string> titles;
    std::vector<std::string> authors;
    std::string verse_order;
    std::vector<LyricBlock> blocks;  // one per verse element, empty ones included
    std::optional<std::string> copyright;
    std::optional<std::string> ccli_no;
};

std::expected<OpenLyricsDocument, std::string> parse_openlyrics(std::string_view document);

// OpenLP's lyrics column: OpenLyrics text, or OpenLP's own <verse type label> format.
std::expected<std::vector<LyricBlock>, std::string> parse_openlp_lyrics(std::string_view text);

// The first run of ASCII digits anywhere in the text; none above 65535.
std::optional<std::uint16_t> parse_first_number(std::string_view text);
// The block kind a verse name's first character gives (v, p, c, b, t, i, e; anything else other).
BlockKind verse_kind_from_name(std::string_view name);
// Lines at LF (CR LF first folded), white space runs made one space, trimmed, empty ones dropped.
std::vector<std::string> split_lyric_lines(std::string_view text);
// An order code read as a verse name is ("c" is chorus 1, "V2" verse 2), written as the block's
// code ("c1", "v2").
std::string verse_order_code(std::string_view code);
// The codes of an order text. Consecutive parts of one verse ("v1a v1b") give it once, since
// its parts are one block.
std::vector<std::string> split_verse_order(std::string_view text);
// A chord name as OpenLP writes one inside square brackets (G, F#m7/C#, Bb, Solm), or "None"
// where it could not name one. A text of more than 32 bytes is never a chord.
bool is_chord_mark(std::string_view text);
// Drops {tag} and {/tag} formatting marks and [chord] marks, and turns a "[---]" line into the
// slide break; other bracketed text stays.
std::string clean_openlp_verse_text(std::string_view text);

// One song, or one failure, per ".xml" file, in the order given.
class OpenLyricsReader : public SongLibraryReader {
public:
    explicit OpenLyricsReader(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {}
    SongSource source() const override { return SongSource::OpenLyrics; }
    ImportResult<std::vector<ImportItem>> read() override;

private:
    std::vector<std::filesystem::path> paths_;
};

// The item for one OpenLyrics file.
ImportItem read_openlyrics_file(const std::filesystem::path& path);

}  // namespace orlenta::import_engine
