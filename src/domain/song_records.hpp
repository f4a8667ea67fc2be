#pragma once
// The song records passed between the repository, the lyrics text, the commands and the
// import and archive code, with their JSON forms.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace orlenta {

enum class BlockKind { Verse, PreChorus, Chorus, Bridge, Tag, Intro, Ending, Other };

inline constexpr BlockKind kAllBlockKinds[] = {BlockKind::Verse, BlockKind::PreChorus, BlockKind::Chorus,
                                               BlockKind::Bridge, BlockKind::Tag,       BlockKind::Intro,
                                               BlockKind::Ending, BlockKind::Other};

// The JSON text, also the value stored in song_blocks.kind.
std::string_view block_kind_text(BlockKind kind);
std::optional<BlockKind> parse_block_kind(std::string_view text);
// A stored text outside the table reads as other.
BlockKind block_kind_from_stored(std::string_view text);
// The label of the editable lyrics text ("Estrofa", "Coro" …).
std::string_view block_kind_label(BlockKind kind);
// The first letter of a verse-order code.
char block_kind_letter(BlockKind kind);

struct LyricBlock {
    BlockKind kind = BlockKind::Verse;
    std::uint16_t number = 1;
    std::vector<std::string> lines;  // "---" marks a slide break
    bool operator==(const LyricBlock&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LyricBlock& block);

enum class SongSource { Native, OpenLp, OpenLyrics, EasyWorship };

std::string_view song_source_json_text(SongSource source);
std::string_view song_source_stored_text(SongSource source);
std::optional<SongSource> parse_song_source(std::string_view json_text);

// The source id of a song read from a library database: its row id, "@" and the library's
// identity, so that song 1 of one library is not song 1 of another.
std::string library_source_id(std::int64_t row_id, std::string_view library);
// The part of a source id before "@"; the whole id when it has none (as ids stored before
// libraries were told apart).
std::string_view source_id_row(std::string_view source_id);

struct NewSong {
    std::optional<std::string> uuid;
    std::string title;
    std::optional<std::string> alt_title;
    std::vector<std::string> authors;
    std::optional<std::string> copyright;
    std::optional<std::string> ccli;
    std::optional<std::string> key;
    std::optional<std::uint16_t> bpm;
    std::optional<std::string> notes;
    std::vector<std::string> verse_order;
    std::vector<LyricBlock> blocks;
    std::vector<std::string> tags;
    SongSource source = SongSource::Native;
    std::optional<std::string> source_id;
};

struct Song {
    std::int64_t id = 0;
    std::string title;
    std::optional<std::string> alt_title;
    std::optional<std::string> author;
    std::optional<std::string> copyright;
    std::optional<std::string> ccli;
    std::optional<std::string> key;
    std::optional<std::uint16_t> bpm;
    std::vector<std::string> tags;
    std::optional<std::string> notes;
    std::vector<std::string> verse_order;
    std::vector<LyricBlock> blocks;
};

struct InsertedSong {
    std::int64_t id = 0;
    bool existed = false;
};

// JSON forms. The readers throw on a text outside the kind's table or a malformed block.
void to_json(Json& json, BlockKind kind);
void from_json(const Json& json, BlockKind& kind);
void to_json(Json& json, SongSource source);
void from_json(const Json& json, SongSource& source);
void to_json(Json& json, const LyricBlock& block);
void from_json(const Json& json, LyricBlock& block);
// The song command reply, camelCase members.
void to_json(Json& json, const Song& song);
// The snake_case form the service archive carries.
void to_json(Json& json, const NewSong& song);

Json serialize_lyric_blocks(const std::vector<LyricBlock>& blocks);

}  // namespace orlenta
