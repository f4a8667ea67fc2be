#pragma once
// The editable lyrics text ("[Coro]" headers, "---" slide breaks) read into blocks and written
// back, the section-label vocabulary, verse-order codes and the lyrics hash. All pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/song_records.hpp"

namespace orlenta::lyrics {

// A section on its way to becoming a block: trimmed, non-empty lines; number 0 means none.
struct LyricSection {
    std::vector<std::string> lines;
    std::uint16_t number = 0;
    BlockKind kind = BlockKind::Verse;
};

struct SectionLabel {
    BlockKind kind;
    std::optional<std::uint16_t> number;
    bool operator==(const SectionLabel&) const = default;
};

std::vector<LyricBlock> text_to_blocks(std::string_view text);
std::string blocks_to_text(const std::vector<LyricBlock>& blocks);

std::vector<LyricSection> split_paragraph_sections(std::string_view text);
std::vector<LyricBlock> finish_sections(const std::vector<LyricSection>& sections);
std::optional<SectionLabel> parse_section_label(std::string_view label);

// A block's number when it is not 0 and not taken by an earlier block of its kind, else one
// more than the highest number of its kind so far. Updates `taken` with the result.
std::uint16_t assign_block_number(std::vector<std::pair<BlockKind, std::uint16_t>>& taken, BlockKind kind,
                                  std::uint16_t wanted);

// "v1", "c2" …: the kind's letter and the number, one per block.
std::vector<std::string> block_order_codes(const std::vector<LyricBlock>& blocks);

std::string replace_any_of_chars(std::string_view text, char a, char b, char c, std::string_view replacement);

// The lyrics hash: FNV-1a 64 of the letters and digits, each lower-cased, as 16 hex digits;
// empty when the blocks hold no letter or digit.
std::string content_hash(const std::vector<LyricBlock>& blocks);

std::uint64_t fnv1a_64(std::string_view bytes);
std::string hex16(std::uint64_t value);

}  // namespace orlenta::lyrics
