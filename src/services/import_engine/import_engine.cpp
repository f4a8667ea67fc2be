#include "services/import_engine/import_engine.hpp"

#include <algorithm>

#include "base/unicode_text.hpp"
#include "domain/lyrics.hpp"

namespace orlenta::import_engine {
namespace {

std::vector<LyricBlock> merge_blocks(std::vector<LyricBlock> blocks) {
    std::vector<LyricBlock> kept;
    for (auto& block : blocks) {
        if (block.lines.empty()) continue;
        auto same = std::find_if(kept.begin(), kept.end(), [&](const LyricBlock& k) {
            return k.kind == block.kind && k.number == block.number;
        });
        if (same == kept.end()) kept.push_back(std::move(block));
        else same->lines.insert(same->lines.end(), block.lines.begin(), block.lines.end());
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
    if (song.title.empty() && !song.blocks.empty()) song.title = song.blocks.front().lines.front();
    if (song.title.empty()) return ImportFailure{kUntitledText, kNoLyricsText};
    if (song.blocks.empty()) return ImportFailure{song.title, kNoLyricsText};
    auto codes = lyrics::block_order_codes(song.blocks);
    std::erase_if(song.verse_order, [&](const std::string& code) {
        return std::find(codes.begin(), codes.end(), code) == codes.end();
    });
    blank_to_none(song.alt_title);
    blank_to_none(song.copyright);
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
