/*
 * Turns the raw song a reader built into one that can be stored, or into a failure with its
 * reason, and writes the import report as JSON. finish_read_song works in a fixed order: blocks
 * are merged first, since the title fallback, the check for missing lyrics and the verse order
 * filter rely on the merged list. The size check comes last, so it measures the song in its final
 * form.
 */
#include "services/import_engine/import_engine.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/unicode_text.hpp"
#include "domain/lyrics.hpp"
#include "domain/song_limits.hpp"

namespace orlenta::import_engine {
namespace {

// Maps each kind and number to its index in `kept`, so a repeated block adds its lines to the
// first one, which keeps its place: verse 1, chorus 1, verse 1 becomes verse 1, chorus 1.
std::vector<LyricBlock> merge_blocks(std::vector<LyricBlock> blocks) {
    std::vector<LyricBlock> kept;
    std::map<std::pair<BlockKind, std::uint16_t>, std::size_t> position;
    for (auto& block : blocks) {
        if (block.lines.empty()) continue;
        auto [at, added] = position.try_emplace({block.kind, block.number}, kept.size());
        if (added) kept.push_back(std::move(block));
        else kept[at->second].lines.insert(kept[at->second].lines.end(), block.lines.begin(), block.lines.end());
    }
    return kept;
}

std::string collapse_whitespace(std::string_view text) {
    std::string out;
    for (auto piece : text::split_whitespace(text)) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

void blank_to_none(std::optional<std::string>& value) {
    if (value && text::trim(*value).empty()) value.reset();
}

}  // namespace

ImportItem finish_read_song(NewSong song) {
    song.blocks = merge_blocks(std::move(song.blocks));
    song.title = collapse_whitespace(song.title);
    // Both front() calls are valid because merge_blocks has dropped the blocks without lines.
    if (song.title.empty() && !song.blocks.empty()) song.title = song.blocks.front().lines.front();
    if (song.title.empty()) return ImportFailure{kUntitledText, kNoLyricsText};
    if (song.blocks.empty()) return ImportFailure{song.title, kNoLyricsText};
    auto codes = lyrics::block_order_codes(song.blocks);
    // The set holds views into `codes`, which must therefore outlive the filter below.
    std::set<std::string_view> known(codes.begin(), codes.end());
    std::erase_if(song.verse_order, [&](const std::string& code) { return !known.contains(code); });
    blank_to_none(song.alt_title);
    blank_to_none(song.copyright);
    if (auto error = song_limits::song_size_error(song)) return ImportFailure{song_limits::shortened(song.title), *error};
    return song;
}

void to_json(Json& json, const ImportFailure& failure) {
    json = Json::object();
    json["title"] = failure.title;
    json["reason"] = failure.reason;
}

void to_json(Json& json, const SongImportReport& report) {
    json = Json::object();
    json["source"] = song_source_json_text(report.source);
    json["total"] = report.total;
    json["imported"] = report.imported;
    json["duplicates"] = report.duplicates;
    json["failures"] = report.failures;
}

}  // namespace orlenta::import_engine
