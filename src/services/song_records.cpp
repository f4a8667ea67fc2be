/*
 * Maps song records to JSON and text, and reads lyric blocks and the two enums back from JSON. Two
 * constant tables hold the spellings: enum values index into them, while incoming text is found by
 * scanning them. The JSON readers throw std::runtime_error with a message naming the offending
 * type, field, value or variant, and nested values go through the same overloads, so an error in a
 * block's kind surfaces from the block's reader.
 */
#include "services/song_records.hpp"

#include <stdexcept>

namespace orlenta {
namespace {

struct KindRow {
    BlockKind kind;
    std::string_view text;
    std::string_view label;
    char letter;
};

// Rows must stand in the numeric order of BlockKind, because kind_row uses the enum value as an
// index: value 2 reads the third row, the chorus. Reordering or inserting on one side alone gives
// wrong texts without any error.
constexpr KindRow kKindRows[] = {
    {BlockKind::Verse, "verse", "Estrofa", 'v'},     {BlockKind::PreChorus, "pre_chorus", "Pre-Coro", 'p'},
    {BlockKind::Chorus, "chorus", "Coro", 'c'},      {BlockKind::Bridge, "bridge", "Puente", 'b'},
    {BlockKind::Tag, "tag", "Tag", 't'},             {BlockKind::Intro, "intro", "Intro", 'i'},
    {BlockKind::Ending, "ending", "Final", 'e'},     {BlockKind::Other, "other", "Otro", 'o'},
};

const KindRow& kind_row(BlockKind kind) { return kKindRows[static_cast<int>(kind)]; }

// The two spellings differ, as in "open_lp" against "openlp", so they cannot stand in for each
// other. parse_song_source matches only json_text.
struct SourceRow {
    SongSource source;
    std::string_view json_text;
    std::string_view stored_text;
};

// Indexed by the numeric value of SongSource, so the order must follow the enum here as well.
constexpr SourceRow kSourceRows[] = {
    {SongSource::Native, "native", "native"},
    {SongSource::OpenLp, "open_lp", "openlp"},
    {SongSource::OpenLyrics, "open_lyrics", "openlyrics"},
    {SongSource::EasyWorship, "easy_worship", "easyworship"},
};

// The projection picks which column is listed, so both tables share this. For the sources the
// result is "`native`, `open_lp`, `open_lyrics`, `easy_worship`".
template <class Rows, class Project>
std::string variant_list(const Rows& rows, Project project) {
    std::string out;
    for (const auto& row : rows) {
        if (!out.empty()) out += ", ";
        out += "`" + std::string(project(row)) + "`";
    }
    return out;
}

// Gives a reference into the JSON value, not a copy, so it may be used only while that value lives
// unchanged.
const std::string& expect_string(const Json& json, std::string_view what) {
    if (!json.is_string()) throw std::runtime_error("invalid type: " + std::string(json.type_name()) + ", expected " + std::string(what));
    return json.get_ref<const std::string&>();
}

template <class T>
Json opt_json(const std::optional<T>& value) {
    // An absent value is written as null, so the key itself stays in the object.
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::string_view block_kind_text(BlockKind kind) { return kind_row(kind).text; }
std::string_view block_kind_label(BlockKind kind) { return kind_row(kind).label; }
char block_kind_letter(BlockKind kind) { return kind_row(kind).letter; }

// The match is exact and case-sensitive: "verse" is found, "Verse" is not.
std::optional<BlockKind> parse_block_kind(std::string_view text) {
    for (const auto& row : kKindRows)
        if (row.text == text) return row.kind;
    return std::nullopt;
}

// Stored text that matches no row becomes Other instead of an error, unlike the JSON reader, which
// throws.
BlockKind block_kind_from_stored(std::string_view text) { return parse_block_kind(text).value_or(BlockKind::Other); }

std::string_view song_source_json_text(SongSource source) { return kSourceRows[static_cast<int>(source)].json_text; }
std::string_view song_source_stored_text(SongSource source) { return kSourceRows[static_cast<int>(source)].stored_text; }

std::optional<SongSource> parse_song_source(std::string_view json_text) {
    for (const auto& row : kSourceRows)
        if (row.json_text == json_text) return row.source;
    return std::nullopt;
}

void to_json(Json& json, BlockKind kind) { json = std::string(block_kind_text(kind)); }

void from_json(const Json& json, BlockKind& kind) {
    const auto& text = expect_string(json, "a block kind");
    auto parsed = parse_block_kind(text);
    if (!parsed)
        throw std::runtime_error("unknown variant `" + text + "`, expected one of " +
                                 variant_list(kKindRows, [](const KindRow& r) { return r.text; }));
    // Assigned only after a successful lookup, so a throw leaves the caller's value as it was.
    kind = *parsed;
}

void to_json(Json& json, SongSource source) { json = std::string(song_source_json_text(source)); }

void from_json(const Json& json, SongSource& source) {
    const auto& text = expect_string(json, "a song source");
    auto parsed = parse_song_source(text);
    if (!parsed)
        throw std::runtime_error("unknown variant `" + text + "`, expected one of " +
                                 variant_list(kSourceRows, [](const SourceRow& r) { return r.json_text; }));
    source = *parsed;
}

void to_json(Json& json, const LyricBlock& block) {
    json = Json::object();
    json["kind"] = block.kind;
    json["number"] = block.number;
    json["lines"] = block.lines;
}

// Presence of the three fields is checked before any is read, and other fields are ignored. The
// block is filled step by step, so after a throw it can hold a mix of new and old values.
void from_json(const Json& json, LyricBlock& block) {
    if (!json.is_object()) throw std::runtime_error("invalid type: " + std::string(json.type_name()) + ", expected struct LyricBlock");
    for (const char* field : {"kind", "number", "lines"})
        if (!json.contains(field)) throw std::runtime_error(std::string("missing field `") + field + "`");
    block.kind = json.at("kind").get<BlockKind>();
    const auto& number = json.at("number");
    // The range is tested at 64 bits before narrowing: 65535 passes, while 65536 would wrap to 0
    // if converted first. A fractional form such as 2.0 is not an integer here and is refused.
    if (!number.is_number_integer() || number.get<std::int64_t>() < 0 || number.get<std::int64_t>() > 65535)
        throw std::runtime_error("invalid value: " + number.dump() + ", expected u16");
    block.number = number.get<std::uint16_t>();
    // The target may already hold lines, and the loop below only appends.
    block.lines.clear();
    const auto& lines = json.at("lines");
    if (!lines.is_array()) throw std::runtime_error("invalid type: " + std::string(lines.type_name()) + ", expected a sequence");
    for (const auto& line : lines) block.lines.push_back(expect_string(line, "a string"));
}

std::ostream& operator<<(std::ostream& out, const LyricBlock& block) {
    return out << Json(block).dump();
}

Json serialize_lyric_blocks(const std::vector<LyricBlock>& blocks) {
    // Starting from an array makes an empty block list come out as [] and not as null.
    Json out = Json::array();
    for (const auto& block : blocks) out.push_back(block);
    return out;
}

// Keys are camelCase here, while the NewSong writer uses snake_case. The two shapes also differ in
// members, such as "author" against "authors", so a reader of one cannot take the other.
void to_json(Json& json, const Song& song) {
    json = Json::object();
    json["id"] = song.id;
    json["title"] = song.title;
    json["altTitle"] = opt_json(song.alt_title);
    json["author"] = opt_json(song.author);
    json["copyright"] = opt_json(song.copyright);
    json["ccli"] = opt_json(song.ccli);
    json["key"] = opt_json(song.key);
    json["bpm"] = opt_json(song.bpm);
    json["tags"] = song.tags;
    json["notes"] = opt_json(song.notes);
    json["verseOrder"] = song.verse_order;
    json["blocks"] = serialize_lyric_blocks(song.blocks);
}

void to_json(Json& json, const NewSong& song) {
    json = Json::object();
    json["uuid"] = opt_json(song.uuid);
    json["title"] = song.title;
    json["alt_title"] = opt_json(song.alt_title);
    json["authors"] = song.authors;
    json["copyright"] = opt_json(song.copyright);
    json["ccli"] = opt_json(song.ccli);
    json["key"] = opt_json(song.key);
    json["bpm"] = opt_json(song.bpm);
    json["notes"] = opt_json(song.notes);
    json["verse_order"] = song.verse_order;
    json["blocks"] = serialize_lyric_blocks(song.blocks);
    json["tags"] = song.tags;
    // Goes through the SongSource overload, so this holds the JSON spelling, not the stored one.
    json["source"] = song.source;
    json["source_id"] = opt_json(song.source_id);
}

}  // namespace orlenta
