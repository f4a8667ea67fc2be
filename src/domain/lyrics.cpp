/*
 * Turns editable lyrics text into numbered blocks and back, and derives order codes and a content
 * hash from blocks. text_to_blocks picks one of two readers: text with a bracketed header line is
 * split at headers, other text goes through split_paragraph_sections, which cuts at blank lines
 * and bare labels. Both hand their sections to finish_sections, which tidies slide breaks, drops
 * empty sections and settles the numbers through assign_block_number. Working state lives in
 * locals, above all the list of kind and number pairs already used, so calls do not affect one
 * another.
 */
#include "domain/lyrics.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "base/unicode_text.hpp"

namespace orlenta::lyrics {
namespace {

using text::is_alphanumeric;
using text::append_lower;
using text::lower_each;
using text::next_char;
using text::split_lines;
using text::trim;

constexpr std::string_view kSeparator = "---";

struct VocabularyRow {
    std::string_view key;
    BlockKind kind;
};

// Keys must be lower-case and free of hyphens, spaces and underscores, because parse_section_label
// reduces a name that way before an exact comparison. That is why both spellings of "introduccion"
// have a row.
constexpr VocabularyRow kVocabulary[] = {
    {"verse", BlockKind::Verse},         {"verso", BlockKind::Verse},
    {"estrofa", BlockKind::Verse},       {"estribillo", BlockKind::Verse},
    {"prechorus", BlockKind::PreChorus}, {"precoro", BlockKind::PreChorus},
    {"chorus", BlockKind::Chorus},       {"coro", BlockKind::Chorus},
    {"refrain", BlockKind::Chorus},      {"bridge", BlockKind::Bridge},
    {"puente", BlockKind::Bridge},       {"tag", BlockKind::Tag},
    {"intro", BlockKind::Intro},         {"introduccion", BlockKind::Intro},
    {"introducción", BlockKind::Intro},  {"ending", BlockKind::Ending},
    {"outro", BlockKind::Ending},        {"final", BlockKind::Ending},
};

// Counts characters, not bytes: next_char moves pos past a whole character, so an accented letter
// counts once.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) next_char(text, pos);
    return count;
}

// The inner label of a header line ("[Coro 2]" gives "Coro 2"), or nothing.
std::optional<std::string_view> header_label(std::string_view trimmed) {
    // The size test comes first because front() and back() need a non-empty view. "[]" and "[ ]"
    // give nothing, so text_to_blocks keeps them as ordinary lines.
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
    auto inner = trim(trimmed.substr(1, trimmed.size() - 2));
    if (inner.empty()) return std::nullopt;
    return inner;
}

// `from` must not be empty: the search resumes at + from.size(), which would then never advance.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// Looks at the highest number, not the first gap: 1 and 3 taken gives 4, none taken gives 1. The
// 32-bit sum lets 65535 + 1 be held at 65535 instead of wrapping to 0, the value that means no
// number.
std::uint16_t next_number(const std::vector<std::pair<BlockKind, std::uint16_t>>& taken, BlockKind kind) {
    std::uint32_t highest = 0;
    for (const auto& [k, n] : taken)
        if (k == kind) highest = std::max<std::uint32_t>(highest, n);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(highest + 1, 65535));
}

}  // namespace

std::string replace_any_of_chars(std::string_view text, char a, char b, char c, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == a || ch == b || ch == c) out.append(replacement);
        else out.push_back(ch);
    }
    return out;
}

// Accepts a name with an optional trailing number: "Pre-Chorus 2:" loses the colon, splits at the
// first digit into "Pre-Chorus " and "2", and the name reduces to "prechorus". Text over 20
// characters or with an unknown name is no label, which keeps ordinary lyric lines from being
// taken for one.
std::optional<SectionLabel> parse_section_label(std::string_view label) {
    auto text = trim(label);
    while (text.ends_with(':')) text.remove_suffix(1);
    text = trim(text);
    if (text.empty() || char_count(text) > 20) return std::nullopt;
    auto digit_at = text.find_first_of("0123456789");
    auto name = text.substr(0, digit_at);
    auto digits = digit_at == std::string_view::npos ? std::string_view{} : trim(text.substr(digit_at));
    // An empty run passes this test, so "Coro" is valid without a number, while "Coro 2x" is
    // rejected as a whole.
    if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    auto key = replace_any_of_chars(lower_each(trim(name)), '-', ' ', '_', "");
    auto row = std::find_if(std::begin(kVocabulary), std::end(kVocabulary), [&](const auto& r) { return r.key == key; });
    if (row == std::end(kVocabulary)) return std::nullopt;
    SectionLabel result{row->kind, std::nullopt};
    if (!digits.empty()) {
        std::uint32_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // A number above 65535 is dropped but the label still counts: "Verso 70000" gives a verse
        // without a number.
        if (error == std::errc() && end == digits.data() + digits.size() && value <= 65535)
            result.number = static_cast<std::uint16_t>(value);
    }
    return result;
}

// Reads text without bracketed headers. A label applies to the next paragraph, even across blank
// lines, because a blank line resets `pending` after a paragraph was closed and not before.
// Unlabelled paragraphs become verses.
std::vector<LyricSection> split_paragraph_sections(std::string_view text) {
    std::vector<LyricSection> sections;
    std::optional<SectionLabel> pending;
    std::vector<std::string> lines;
    std::vector<std::pair<BlockKind, std::uint16_t>> numbered;
    auto close = [&] {
        LyricSection section;
        // The exchange leaves `lines` empty, which is how the loop knows that no paragraph is
        // open.
        section.lines = std::exchange(lines, {});
        section.kind = pending ? pending->kind : BlockKind::Verse;
        section.number = pending && pending->number ? *pending->number : next_number(numbered, section.kind);
        numbered.emplace_back(section.kind, section.number);
        sections.push_back(std::move(section));
    };
    for (auto raw : split_lines(text)) {
        auto line = trim(raw);
        if (auto label = parse_section_label(line)) {
            // Close before `pending` changes: the lines gathered so far belong to the previous
            // label.
            if (!lines.empty()) close();
            pending = label;
        } else if (!line.empty()) {
            lines.emplace_back(line);
        } else if (!lines.empty()) {
            close();
            pending.reset();
        }
    }
    if (!lines.empty()) close();
    return sections;
}

std::uint16_t assign_block_number(std::vector<std::pair<BlockKind, std::uint16_t>>& taken, BlockKind kind,
                                  std::uint16_t wanted) {
    // With choruses 1 and 3 taken, a wanted 2 is kept, while a wanted 3 or 0 becomes 4.
    bool free = wanted != 0 && std::find(taken.begin(), taken.end(), std::pair{kind, wanted}) == taken.end();
    std::uint16_t number = free ? wanted : next_number(taken, kind);
    taken.emplace_back(kind, number);
    return number;
}

std::vector<LyricBlock> finish_sections(const std::vector<LyricSection>& sections) {
    std::vector<LyricBlock> blocks;
    std::vector<std::pair<BlockKind, std::uint16_t>> taken;
    for (const auto& section : sections) {
        std::vector<std::string> kept;
        for (const auto& line : section.lines) {
            if (trim(line) == kSeparator) {
                // A break is kept between lines, never first or twice in a row; the pop after the
                // loop removes a trailing one. Thus "---", "a", "---", "---", "b", "---" becomes
                // "a", "---", "b".
                if (!kept.empty() && kept.back() != kSeparator) kept.emplace_back(kSeparator);
            } else {
                kept.push_back(line);
            }
        }
        if (!kept.empty() && kept.back() == kSeparator) kept.pop_back();
        // Skipping before assign_block_number means a section of breaks alone uses up no number.
        if (kept.empty()) continue;
        auto number = assign_block_number(taken, section.kind, section.number);
        blocks.push_back({section.kind, number, std::move(kept)});
    }
    return blocks;
}

// One header anywhere switches the whole text to header mode, where blank lines no longer divide
// sections and lines before the first header form a verse. Line ends are unified first so that
// both readers see the same text.
std::vector<LyricBlock> text_to_blocks(std::string_view input) {
    auto text = replace_all(input, "\r\n", "\n");
    auto lines = split_lines(text);
    bool has_header = std::any_of(lines.begin(), lines.end(), [](auto line) { return header_label(trim(line)).has_value(); });
    if (!has_header) return finish_sections(split_paragraph_sections(text));

    std::vector<LyricSection> sections;
    std::optional<SectionLabel> open;  // none: the lead-in before the first header
    std::vector<std::string> collected;
    auto close = [&] {
        // Two headers in a row yield no section for the first.
        if (collected.empty()) return;
        LyricSection section;
        section.lines = std::exchange(collected, {});
        section.kind = open ? open->kind : BlockKind::Verse;
        section.number = open ? open->number.value_or(0) : 0;
        sections.push_back(std::move(section));
    };
    for (auto raw : lines) {
        auto line = trim(raw);
        if (auto label = header_label(line)) {
            close();
            // An unknown header still starts a section, of kind Other, so its lines do not run
            // into the previous one.
            open = parse_section_label(*label).value_or(SectionLabel{BlockKind::Other, std::nullopt});
        } else if (!line.empty()) {
            collected.emplace_back(line);
        }
    }
    close();
    return finish_sections(sections);
}

std::string blocks_to_text(const std::vector<LyricBlock>& blocks) {
    // Indexed by the enum value, so BlockKind values must stay within 0 and the size of
    // kAllBlockKinds.
    std::array<int, std::size(kAllBlockKinds)> per_kind{};
    for (const auto& block : blocks) ++per_kind[static_cast<int>(block.kind)];
    std::string out;
    for (const auto& block : blocks) {
        if (!out.empty()) out += "\n\n";
        out += '[';
        out += block_kind_label(block.kind);
        // The number is left out just for a lone block numbered 1. A lone chorus numbered 2 keeps
        // its 2, because finish_sections would otherwise give it 1 when the text is read back.
        if (per_kind[static_cast<int>(block.kind)] != 1 || block.number != 1) out += " " + std::to_string(block.number);
        out += "]\n";
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            if (i > 0) out += '\n';
            out += block.lines[i];
        }
    }
    return out;
}

// The codes run parallel to `blocks`; build_openlyrics_xml pairs them by index.
std::vector<std::string> block_order_codes(const std::vector<LyricBlock>& blocks) {
    std::vector<std::string> codes;
    codes.reserve(blocks.size());
    for (const auto& block : blocks) codes.push_back(block_kind_letter(block.kind) + std::to_string(block.number));
    return codes;
}

std::uint64_t fnv1a_64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // The unsigned type keeps bytes above 127 from being sign-extended into the upper bits. The
    // multiplication wraps modulo 2^64, as FNV-1a requires.
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string hex16(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the last digit back, so leading zeros stay and the width is fixed: 255 gives
    // fourteen zeros and "ff".
    for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 0xf];
    return out;
}

// Kinds, numbers, line ends, spaces and punctuation do not count, so renumbering blocks or moving
// slide breaks leaves the hash unchanged.
std::string content_hash(const std::vector<LyricBlock>& blocks) {
    std::string reduced;
    for (const auto& block : blocks) {
        for (const auto& line : block.lines) {
            for (std::size_t pos = 0; pos < line.size();) {
                auto c = next_char(line, pos);
                if (is_alphanumeric(c)) append_lower(reduced, c);
            }
        }
    }
    // Without this, blocks with no letters or digits would all share the hash of empty input.
    if (reduced.empty()) return {};
    return hex16(fnv1a_64(reduced));
}

}  // namespace orlenta::lyrics
