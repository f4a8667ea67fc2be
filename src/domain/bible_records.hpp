#pragma once
// The records of the Bible commands and their JSON forms, members in the order they are written.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "domain/service_items.hpp"

namespace orlenta::bible {

using Segment = service_items::Segment;
using SliceMode = service_items::SliceMode;
using service_items::SliceLength;
using service_items::SliceVerses;

// Which passage to build and how to cut it: the same five members as a scripture item.
using ScriptureRequest = service_items::ScriptureItem;

struct BibleTranslationInfo {
    std::string code;
    std::string name;
    std::string language;
    std::optional<std::string> copyright;
    std::optional<std::string> source_format;
    std::int64_t books = 0;
    std::int64_t verses = 0;
    bool operator==(const BibleTranslationInfo&) const = default;
};

struct BibleChapterInfo {
    std::uint16_t chapter = 0;
    std::uint16_t verses = 0;  // the highest verse number stored, not a count
    bool operator==(const BibleChapterInfo&) const = default;
};

struct BibleBook {
    std::uint8_t book = 0;
    std::string name;
    std::string abbrev;
    std::string testament;
    std::vector<BibleChapterInfo> chapters;
    bool operator==(const BibleBook&) const = default;
};

struct BibleVerse {
    std::uint16_t chapter = 0;
    std::uint16_t verse = 0;
    std::string text;
    bool operator==(const BibleVerse&) const = default;
};

struct BibleSearchHit {
    std::int64_t id = 0;
    std::string translation;
    std::uint8_t book = 0;
    std::uint16_t chapter = 0;
    std::uint16_t verse = 0;
    std::string snippet;  // matched words in "[" "]", "…" where text was left out
    double rank = 0;      // bm25: lower is better
};

struct ReferenceSearch {
    std::uint8_t book = 0;
    std::string book_name;
    std::string label;
    std::vector<Segment> segments;
    std::vector<BibleVerse> verses;
};

struct TextSearch {
    std::vector<BibleSearchHit> hits;
    std::optional<std::string> hint;
};

using BibleSearchResult = std::variant<ReferenceSearch, TextSearch>;

struct ScriptureSlide {
    std::string label;
    std::vector<std::string> lines;
    std::string reference;
    bool operator==(const ScriptureSlide&) const = default;
};

struct ScripturePassage {
    std::string title;
    std::string subtitle;
    std::vector<ScriptureSlide> slides;
};

void to_json(Json& out, const BibleTranslationInfo& info);
void to_json(Json& out, const BibleChapterInfo& chapter);
void to_json(Json& out, const BibleBook& book);
void to_json(Json& out, const BibleVerse& verse);
void to_json(Json& out, const BibleSearchHit& hit);
Json search_result_to_json(const BibleSearchResult& result);
void to_json(Json& out, const ScriptureSlide& slide);
void to_json(Json& out, const ScripturePassage& passage);

// Strict readers: members by exact name, unknown ones skipped, integers range-checked. They
// throw the reader's description of the fault.
ScriptureRequest read_scripture_request(const Json& value);

}  // namespace orlenta::bible
