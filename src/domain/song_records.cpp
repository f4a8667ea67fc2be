/*
 * Ties the block kinds and song sources to their texts through two tables, and builds the JSON
 * forms of blocks and songs on top of them. Writers index a table by enum value; parsers search it
 * by text, and the JSON readers turn a failed search into a refusal listing the accepted texts.
 * Block reading and writing go through the kind conversions, and both song writers share one block
 * serializer.
 */
#include "domain/song_records.hpp"


#include "domain/song_json.hpp"

namespace orlenta {
namespace {

struct KindRow {
    BlockKind kind;
    std::string_view text;
    std::string_view label;
    char letter;
};

// Rows must stand in the order of BlockKind, because kind_row uses the enum value as index without
// a check. A kind added to the enum needs its row at the same position.
constexpr KindRow kKindRows[] = {
    {BlockKind::Verse, "verse", "Estrofa", 'v'},     {BlockKind::PreChorus, "pre_chorus", "Pre-Coro", 'p'},
    {BlockKind::Chorus, "chorus", "Coro", 'c'},      {BlockKind::Bridge, "bridge", "Puente", 'b'},
    {BlockKind::Tag, "tag", "Tag", 't'},             {BlockKind::Intro, "intro", "Intro", 'i'},
    {BlockKind::Ending, "ending", "Final", 'e'},     {BlockKind::Other, "other", "Otro", 'o'},
};

const KindRow& kind_row(BlockKind kind) { return kKindRows[static_cast<int>(kind)]; }

struct SourceRow {
    SongSource source;
    std::string_view json_text;
    std::string_view stored_text;
};

// Also in enum order. The two texts differ for imported sources: OpenLp is "open_lp" in JSON but
// "openlp" when stored, so they can't be swapped.
constexpr SourceRow kSourceRows[] = {
    {SongSource::Native, "native", "native"},
    {SongSource::OpenLp, "open_lp", "openlp"},
    {SongSource::OpenLyrics, "open_lyrics", "openlyrics"},
    {SongSource::EasyWorship, "easy_worship", "easyworship"},
};

// Collects one text column of a table as the list of accepted values. The projection picks the
// column, so the refusal shows the same texts that the parser compares with.
template <class Rows, class Project>
[[noreturn]] void refuse_variant(std::string_view value, const Rows& rows, Project project) {
    std::vector<std::string_view> names;
    for (const auto& row : rows) names.push_back(project(row));
    song_json::unknown_variant(value, names);
}

}  // namespace

using song_json::opt_json;

std::string_view block_kind_text(BlockKind kind) { return kind_row(kind).text; }
std::string_view block_kind_label(BlockKind kind) { return kind_row(kind).label; }
char block_kind_letter(BlockKind kind) { return kind_row(kind).letter; }

std::optional<BlockKind> parse_block_kind(std::string_view text) {
    for (const auto& row : kKindRows)
        if (row.text == text) return row.kind;
    return std::nullopt;
}

// Lenient where the JSON reader is strict: an unknown kind becomes Other here, while from_json
// throws.
BlockKind block_kind_from_stored(std::string_view text) { return parse_block_kind(text).value_or(BlockKind::Other); }

std::string_view song_source_json_text(SongSource source) { return kSourceRows[static_cast<int>(source)].json_text; }
std::string_view song_source_stored_text(SongSource source) { return kSourceRows[static_cast<int>(source)].stored_text; }

// Matches the JSON column only, so the stored form "openlp" gives nothing.
std::optional<SongSource> parse_song_source(std::string_view json_text) {
    for (const auto& row : kSourceRows)
        if (row.json_text == json_text) return row.source;
    return std::nullopt;
}

void to_json(Json& json, BlockKind kind) { json = std::string(block_kind_text(kind)); }

void from_json(const Json& json, BlockKind& kind) {
    if (!json.is_string()) song_json::invalid_type(json, "a block kind");
    const auto& text = json.get_ref<const std::string&>();
    auto parsed = parse_block_kind(text);
    if (!parsed)
        refuse_variant(text, kKindRows, [](const KindRow& r) { return r.text; });
    kind = *parsed;
}

void to_json(Json& json, SongSource source) { json = std::string(song_source_json_text(source)); }

void from_json(const Json& json, SongSource& source) {
    if (!json.is_string()) song_json::invalid_type(json, "a song source");
    const auto& text = json.get_ref<const std::string&>();
    auto parsed = parse_song_source(text);
    if (!parsed)
        refuse_variant(text, kSourceRows, [](const SourceRow& r) { return r.json_text; });
    source = *parsed;
}

void to_json(Json& json, const LyricBlock& block) {
    json = Json::object();
    json["kind"] = block.kind;
    json["number"] = block.number;
    json["lines"] = block.lines;
}

void from_json(const Json& json, LyricBlock& block) {
    const auto& object = song_json::object(json, "struct LyricBlock");
    // Runs the strict BlockKind reader above, so an unknown kind refuses the whole block. Members
    // are assigned one by one; a throw at a later member leaves the earlier ones already changed.
    block.kind = song_json::field(object, "kind").get<BlockKind>();
    // The bound of 65535 is checked before the cast, so the narrowing can't cut the value. Zero is
    // accepted.
    block.number = static_cast<std::uint16_t>(song_json::unsigned_value(song_json::field(object, "number"), 65535, "u16"));
    block.lines = song_json::texts(object, "lines");
}

std::ostream& operator<<(std::ostream& out, const LyricBlock& block) {
    return out << Json(block).dump();
}

Json serialize_lyric_blocks(const std::vector<LyricBlock>& blocks) {
    // Starting from an array makes a song without blocks give [] instead of null.
    Json out = Json::array();
    for (const auto& block : blocks) out.push_back(block);
    return out;
}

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
    // Goes through the SongSource writer, so the JSON text is written ("open_lp"), not the stored
    // one.
    json["source"] = song.source;
    json["source_id"] = opt_json(song.source_id);
}

// Row 7 of library "abc" becomes "7@abc"; source_id_row gets the "7" back.
std::string library_source_id(std::int64_t row_id, std::string_view library) {
    return std::to_string(row_id) + "@" + std::string(library);
}

// Cuts at the first "@", so a library identity may itself contain one: "7@a@b" gives "7". Without
// "@", find returns npos and substr keeps everything. The result is a view into the argument,
// which must outlive it.
std::string_view source_id_row(std::string_view source_id) { return source_id.substr(0, source_id.find('@')); }

}  // namespace orlenta
