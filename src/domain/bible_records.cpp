/*
 * Turns Bible records into JSON objects and reads a scripture request back out of one. Pushing a
 * record into a Json array converts it through the to_json overload for its type, so a book or a
 * passage is written by nesting the overloads of its parts. A search result is a variant and goes
 * through a function of its own, which tags the object with the kind of search. In the other
 * direction, the request reader gathers members first and only then demands the required ones.
 */
#include "domain/bible_records.hpp"

#include "domain/service_items_json.hpp"
#include "domain/service_items_strict_json.hpp"

namespace orlenta::bible {

void to_json(Json& out, const BibleTranslationInfo& info) {
    out = Json::object();
    out["code"] = info.code;
    out["name"] = info.name;
    out["language"] = info.language;
    // The key is set whether or not the optional holds a value, so the object has the same members
    // for every translation.
    out["copyright"] = song_json::opt_json(info.copyright);
    out["sourceFormat"] = song_json::opt_json(info.source_format);
    out["books"] = info.books;
    out["verses"] = info.verses;
}

void to_json(Json& out, const BibleChapterInfo& chapter) {
    out = Json::object();
    out["chapter"] = chapter.chapter;
    out["verses"] = chapter.verses;
}

void to_json(Json& out, const BibleBook& book) {
    out = Json::object();
    out["book"] = book.book;
    out["name"] = book.name;
    out["abbrev"] = book.abbrev;
    out["testament"] = book.testament;
    // Set before the loop so that a book with no chapters still gets an empty array instead of
    // lacking the member.
    out["chapters"] = Json::array();
    for (const auto& chapter : book.chapters) out["chapters"].push_back(chapter);
}

void to_json(Json& out, const BibleVerse& verse) {
    out = Json::object();
    out["chapter"] = verse.chapter;
    out["verse"] = verse.verse;
    out["text"] = verse.text;
}

void to_json(Json& out, const BibleSearchHit& hit) {
    out = Json::object();
    out["id"] = hit.id;
    out["translation"] = hit.translation;
    out["book"] = hit.book;
    out["chapter"] = hit.chapter;
    out["verse"] = hit.verse;
    out["snippet"] = hit.snippet;
    out["rank"] = hit.rank;
}

Json search_result_to_json(const BibleSearchResult& result) {
    Json out = Json::object();
    if (const auto* reference = std::get_if<ReferenceSearch>(&result)) {
        out["kind"] = "reference";
        out["book"] = reference->book;
        out["bookName"] = reference->book_name;
        out["label"] = reference->label;
        out["segments"] = Json::array();
        for (const auto& segment : reference->segments) out["segments"].push_back(service_items::segment_to_json(segment));
        out["verses"] = Json::array();
        for (const auto& verse : reference->verses) out["verses"].push_back(verse);
        return out;
    }
    // The variant has two alternatives and the reference one has already returned, so this get
    // finds a TextSearch.
    const auto& text = std::get<TextSearch>(result);
    out["kind"] = "text";
    out["hits"] = Json::array();
    for (const auto& hit : text.hits) out["hits"].push_back(hit);
    out["hint"] = song_json::opt_json(text.hint);
    return out;
}

void to_json(Json& out, const ScriptureSlide& slide) {
    out = Json::object();
    out["label"] = slide.label;
    out["lines"] = slide.lines;
    out["reference"] = slide.reference;
}

void to_json(Json& out, const ScripturePassage& passage) {
    out = Json::object();
    out["title"] = passage.title;
    out["subtitle"] = passage.subtitle;
    out["slides"] = Json::array();
    for (const auto& slide : passage.slides) out["slides"].push_back(slide);
}

ScriptureRequest read_scripture_request(const Json& value) {
    using namespace service_items::strict_json;
    std::optional<std::string> translation, secondary;
    std::optional<std::uint8_t> book;
    std::optional<std::vector<Segment>> segments;
    std::optional<SliceMode> mode;
    each_member(value, "struct ScriptureRequest", [&](std::string_view name, const Json& v) {
        if (name == "translation") translation = read_string(v);
        else if (name == "secondary") secondary = read_optional_string(v);
        else if (name == "book") book = read_int<std::uint8_t>(v);
        else if (name == "segments") {
            // Iterating a JSON object would walk its values, so the type is checked first. The
            // emplace marks the member as given before the loop, which lets an empty array satisfy
            // need below.
            if (!v.is_array()) fail_type(v, "a sequence");
            segments.emplace();
            for (const auto& element : v) segments->push_back(service_items::read_segment(element));
        } else if (name == "mode") mode = service_items::read_slice_mode(v);
    });
    ScriptureRequest out;
    // These run in a fixed order, so with several members missing the first one in this list is
    // reported. Only secondary skips need: a request without it is accepted.
    out.translation = need(std::move(translation), "translation");
    out.secondary = std::move(secondary);
    out.book = need(std::move(book), "book");
    out.segments = need(std::move(segments), "segments");
    out.mode = need(std::move(mode), "mode");
    return out;
}

}  // namespace orlenta::bible
