#include "services/import_engine/openlyrics_reader.hpp"

#include <algorithm>
#include <bitset>

#include "base/unicode_text.hpp"
#include "services/import_engine/source_files.hpp"
#include "services/import_engine/xml_events.hpp"

namespace orlenta::import_engine {
namespace {

constexpr const char* kNoVerseText = "el documento no contiene <verse>";
constexpr const char* kNotUtf8Text = "stream did not contain valid UTF-8";
// The host name of the OpenLyrics namespace URI.
constexpr std::string_view kOpenLyricsDomain = "openlyrics.info";

std::string collapse_whitespace(std::string_view text) {
    std::string out;
    for (auto piece : text::split_whitespace(text)) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

// The state of one parse_openlyrics run.
class OpenLyricsParser {
public:
    void start(const XmlEvent& event) {
        auto name = local_name(event.name);
        if (name == "verse") {
            auto verse_name = event.attribute("name").value_or("v1");
            verse_ = {verse_kind_from_name(verse_name), parse_first_number(verse_name).value_or(1)};
            verse_lines_.clear();
        }
        stack_.emplace_back(name);
    }

    void empty(const XmlEvent& event) {
        if (local_name(event.name) == "br" && in_lyrics()) break_line();
    }

    void end(const XmlEvent& event) {
        if (!stack_.empty()) stack_.pop_back();
        auto name = local_name(event.name);
        if (name == "lines") {
            break_line();
        } else if (name == "verse" && verse_) {
            std::string joined;
            for (const auto& line : verse_lines_) joined += line + "\n";
            document_.blocks.push_back({verse_->first, verse_->second, split_lyric_lines(joined)});
            verse_.reset();
        }
    }

    void text(std::string_view text) {
        if (in_lyrics()) {
            std::string piece(text);
            std::replace_if(piece.begin(), piece.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
            if (line_.empty() && text::trim(piece).empty()) return;
            line_ += piece;
            return;
        }
        auto value = std::string(text::trim(text));
        if (value.empty() || stack_.empty()) return;
        const auto& top = stack_.back();
        if (top == "title") document_.titles.push_back(std::move(value));
        else if (top == "author") document_.authors.push_back(std::move(value));
        else if (top == "copyright") document_.copyright = std::move(value);
        else if (top == "ccliNo") document_.ccli_no = std::move(value);
        else if (top == "verseOrder") document_.verse_order = std::move(value);
    }

    OpenLyricsDocument take() { return std::move(document_); }

private:
    bool in_lyrics() const {
        return std::find(stack_.begin(), stack_.end(), "lines") != stack_.end() &&
               std::find(stack_.begin(), stack_.end(), "comment") == stack_.end();
    }
    void break_line() {
        verse_lines_.push_back(std::move(line_));
        line_.clear();
    }

    std::vector<std::string> stack_;
    std::string line_;
    std::vector<std::string> verse_lines_;
    std::optional<std::pair<BlockKind, std::uint16_t>> verse_;
    OpenLyricsDocument document_;
};

std::expected<std::vector<LyricBlock>, std::string> parse_openlp_verses(std::string_view text) {
    XmlEventReader reader(text);
    std::vector<LyricBlock> blocks;
    std::optional<LyricBlock> verse;
    std::string buffer;
    for (;;) {
        auto event = reader.next();
        if (!event) return std::unexpected("XML inválido: " + event.error());
        switch (event->kind) {
        case XmlEvent::Kind::Eof:
            return blocks;
        case XmlEvent::Kind::Start:
            if (local_name(event->name) == "verse") {
                auto type = event->attribute("type").value_or("");
                verse = LyricBlock{type.empty() ? BlockKind::Verse : verse_kind_from_name(type),
                                   parse_first_number(event->attribute("label").value_or("")).value_or(1), {}};
                buffer.clear();
            }
            break;
        case XmlEvent::Kind::Text:
            if (verse) buffer += event->text;
            break;
        case XmlEvent::Kind::End:
            if (local_name(event->name) == "verse" && verse) {
                verse->lines = split_lyric_lines(clean_openlp_verse_text(buffer));
                blocks.push_back(std::move(*verse));
                verse.reset();
            }
            break;
        case XmlEvent::Kind::Empty:
            break;
        }
    }
}

NewSong song_from_document(OpenLyricsDocument document, const std::string& stem) {
    NewSong song;
    song.title = document.titles.empty() ? stem : document.titles[0];
    if (document.titles.size() > 1) song.alt_title = document.titles[1];
    song.authors = std::move(document.authors);
    song.copyright = std::move(document.copyright);
    song.ccli = std::move(document.ccli_no);
    song.verse_order = split_verse_order(document.verse_order);
    song.blocks = std::move(document.blocks);
    song.source = SongSource::OpenLyrics;
    song.source_id = stem;
    return song;
}

}  // namespace

std::expected<OpenLyricsDocument, std::string> parse_openlyrics(std::string_view document) {
    XmlEventReader reader(document);
    OpenLyricsParser parser;
    for (;;) {
        auto event = reader.next();
        if (!event) return std::unexpected("OpenLyrics inválido: " + event.error());
        switch (event->kind) {
        case XmlEvent::Kind::Start: parser.start(*event); break;
        case XmlEvent::Kind::Empty: parser.empty(*event); break;
        case XmlEvent::Kind::End: parser.end(*event); break;
        case XmlEvent::Kind::Text: parser.text(event->text); break;
        case XmlEvent::Kind::Eof: {
            auto result = parser.take();
            if (result.blocks.empty()) return std::unexpected(std::string(kNoVerseText));
            return result;
        }
        }
    }
}

std::expected<std::vector<LyricBlock>, std::string> parse_openlp_lyrics(std::string_view text) {
    if (text.find(kOpenLyricsDomain) != std::string_view::npos || text.find("<lines") != std::string_view::npos) {
        auto document = parse_openlyrics(text);
        if (!document) return std::unexpected(document.error());
        return std::move(document->blocks);
    }
    return parse_openlp_verses(text);
}

std::optional<std::uint16_t> parse_first_number(std::string_view text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto first = std::find_if(text.begin(), text.end(), digit);
    if (first == text.end()) return std::nullopt;
    std::uint32_t value = 0;
    for (auto it = first; it != text.end() && digit(*it); ++it) {
        value = value * 10 + static_cast<std::uint32_t>(*it - '0');
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

BlockKind verse_kind_from_name(std::string_view name) {
    if (name.empty()) return BlockKind::Other;
    switch (name[0]) {
    case 'v': case 'V': return BlockKind::Verse;
    case 'p': case 'P': return BlockKind::PreChorus;
    case 'c': case 'C': return BlockKind::Chorus;
    case 'b': case 'B': return BlockKind::Bridge;
    case 't': case 'T': return BlockKind::Tag;
    case 'i': case 'I': return BlockKind::Intro;
    case 'e': case 'E': return BlockKind::Ending;
    default: return BlockKind::Other;
    }
}

std::vector<std::string> split_lyric_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto piece = text.substr(start, end - start);
        // Only the CR of a CR LF pair goes; split_whitespace drops it as white space.
        if (auto line = collapse_whitespace(piece); !line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string verse_order_code(std::string_view code) {
    return block_kind_letter(verse_kind_from_name(code)) + std::to_string(parse_first_number(code).value_or(1));
}

namespace {

// The letters after a code's number, lower-cased ("a" of "V1A"): the code names a part of a
// verse. Empty for a plain code.
std::string part_letters(std::string_view code) {
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    auto digits = std::find_if(code.begin(), code.end(), is_digit);
    auto rest = std::find_if_not(digits, code.end(), is_digit);
    if (digits == code.end() || rest == code.end()) return {};
    std::string letters;
    for (auto it = rest; it != code.end(); ++it) {
        char c = *it;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z') return {};
        letters += c;
    }
    return letters;
}

}  // namespace

std::vector<std::string> split_verse_order(std::string_view text) {
    // The parts of a verse become one block, so a run of its parts ("v1a v1b") is one mention of
    // it. A part named again starts the next mention; plain codes stay as written.
    std::vector<std::string> codes;
    std::vector<std::string> parts;  // of the last code, while it came from lettered parts
    for (auto piece : text::split_whitespace(text)) {
        auto code = verse_order_code(piece);
        auto part = part_letters(piece);
        bool same_mention = !part.empty() && !parts.empty() && codes.back() == code &&
                            std::find(parts.begin(), parts.end(), part) == parts.end();
        if (!same_mention) {
            codes.push_back(std::move(code));
            parts.clear();
        }
        if (!part.empty()) parts.push_back(std::move(part));
    }
    return codes;
}

namespace {

// A chord name is short; a longer bracket holds words and is not looked into.
constexpr std::size_t kMaxChordBytes = 32;
// Which positions of a bracket a reading can reach, 0 to kMaxChordBytes.
using Reached = std::bitset<kMaxChordBytes + 1>;

bool has_at(std::string_view text, std::size_t at, std::string_view piece) {
    return at <= text.size() && text.substr(at).starts_with(piece);
}

// A root (letter names, German names such as Fis or Es, or Do Re Mi Fa Sol La Si) and an
// optional sharp or flat. Roots overlap ("As" and "A", "Fa" and "F"), so every reading counts.
void mark_note_ends(std::string_view text, std::size_t at, Reached& reached) {
    static constexpr std::string_view roots[] = {
        "C", "Cis", "Ces", "D", "Dis", "Des", "F", "Fis", "Fes", "G", "Gis", "Ges", "H", "His", "Hes",
        "A", "Ais", "As", "E", "Eis", "Es", "B", "Do", "Re", "Mi", "Fa", "Sol", "La", "Si"};
    static constexpr std::string_view accidentals[] = {"", "#", "##", "b", "bb", "♯", "♭"};
    for (auto root : roots) {
        if (!has_at(text, at, root)) continue;
        for (auto accidental : accidentals)
            if (has_at(text, at + root.size(), accidental)) reached.set(at + root.size() + accidental.size());
    }
}

// Qualities, extensions and alterations; a run of digits is read one digit at a time.
void mark_quality_ends(std::string_view text, std::size_t at, Reached& reached) {
    static constexpr std::string_view qualities[] = {
        "maj", "Maj", "min", "m", "M", "dim", "aug", "sus", "add", "alt", "omit", "no",
        "°", "ø", "Δ", "+", "-", "#", "b", "♯", "♭", "(", ")", ","};
    auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    for (auto quality : qualities)
        if (has_at(text, at, quality)) reached.set(at + quality.size());
    if (digit(at)) reached.set(at + 1);
    if (text[at] == '/' && digit(at + 1)) reached.set(at + 2);  // "/9" as in C6/9
}

}  // namespace

bool is_chord_mark(std::string_view text) {
    // A note, any qualities, then an optional bass note after a slash. The bracket is read once,
    // left to right, keeping the set of positions where a reading can stand.
    if (text == "None") return true;
    if (text.empty() || text.size() > kMaxChordBytes) return false;
    Reached reached, bass_ends;
    mark_note_ends(text, 0, reached);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!reached[at]) continue;
        mark_quality_ends(text, at, reached);
        if (text[at] == '/') mark_note_ends(text, at + 1, bass_ends);
    }
    return reached[text.size()] || bass_ends[text.size()];
}

namespace {

constexpr std::size_t kMaxTagNameChars = 12;

// The length of the {tag} or {/tag} formatting mark at `at`, 0 when none starts there.
std::size_t formatting_tag_length(std::string_view text, std::size_t at) {
    auto is_name_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    // Only as far as the longest tag can reach ("/", the name, "}"), so a run of braces is read once.
    auto window = text.substr(at + 1, kMaxTagNameChars + 2);
    auto close = window.find('}');
    if (close == std::string_view::npos) return 0;
    auto name = window.substr(0, close);
    if (name.starts_with('/')) name.remove_prefix(1);
    if (name.empty() || name.size() > kMaxTagNameChars || !std::all_of(name.begin(), name.end(), is_name_char)) return 0;
    return close + 2;
}

// The length of the [chord] mark at `at`, 0 when none starts there.
std::size_t chord_mark_length(std::string_view text, std::size_t at) {
    auto window = text.substr(at + 1, kMaxChordBytes + 1);
    auto close = window.find_first_of("]\n");
    if (close == std::string_view::npos || window[close] != ']') return 0;
    return is_chord_mark(window.substr(0, close)) ? close + 2 : 0;
}

// Formatting tags and chord marks removed; a chord standing between two spaces takes one along.
std::string strip_marks(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (auto tag = text[i] == '{' ? formatting_tag_length(text, i) : 0) {
            i += tag - 1;
            continue;
        }
        if (auto chord = text[i] == '[' ? chord_mark_length(text, i) : 0) {
            i += chord - 1;
            if (out.ends_with(' ') && i + 1 < text.size() && text[i + 1] == ' ') ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::string clean_openlp_verse_text(std::string_view text) {
    auto stripped = strip_marks(text);
    std::string out;
    for (std::size_t start = 0; start <= stripped.size();) {
        auto end = stripped.find('\n', start);
        if (end == std::string::npos) end = stripped.size();
        auto line = std::string_view(stripped).substr(start, end - start);
        if (!out.empty() || start > 0) out += '\n';
        out += text::trim(line) == "[---]" ? std::string_view("---") : line;
        start = end + 1;
    }
    return out;
}

ImportItem read_openlyrics_file(const std::filesystem::path& path) {
    auto stem = file_stem_text(path);
    auto bytes = read_song_file(path);
    if (!bytes) return ImportFailure{stem, bytes.error()};
    if (!is_valid_utf8(*bytes)) return ImportFailure{stem, kNotUtf8Text};
    auto document = parse_openlyrics(*bytes);
    if (!document) return ImportFailure{stem, document.error()};
    return finish_read_song(song_from_document(std::move(*document), stem));
}

ImportResult<std::vector<ImportItem>> OpenLyricsReader::read() {
    return read_files_in_parallel<ImportItem>(paths_, read_openlyrics_file);
}

}  // namespace orlenta::import_engine
