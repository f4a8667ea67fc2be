/*
 * Converts service items between their typed values and JSON. Writers visit each union and put a
 * tag member first, then the members of the chosen alternative; readers find the tag, pick the
 * alternative by its position in a list of names, and walk the same object again for the rest.
 * Internal readers throw on a fault, and the public functions at the end wrap them in capture so
 * that callers receive a ReadResult. The text variants only add a parse before the same readers.
 * Nothing is shared between calls, so the literals used by a writer and its reader are the sole
 * link between them.
 */
#include "domain/service_items_json.hpp"

#include "domain/service_items_strict_json.hpp"

namespace orlenta::service_items {
namespace {

using namespace strict_json;

// Merges several lambdas into one callable whose overloads std::visit chooses by type. An
// alternative added to a union without a matching lambda here stops compilation, which points to
// every writer that must learn of it.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// Starts the object of a union value with its tag, so the tag is inserted before the members the
// caller adds.
Json tagged(std::string_view tag, std::string_view kind) {
    Json out = Json::object();
    out[std::string(tag)] = kind;
    return out;
}

}  // namespace

// Four verses give kind "verses" with count 4; a limit of 300 gives kind "length" with maxChars
// 300. read_slice_mode expects these same names.
Json slice_mode_to_json(const SliceMode& mode) {
    return std::visit(Overloaded{
                          [](const SliceVerses& v) {
                              Json out = tagged("kind", "verses");
                              out["count"] = v.count;
                              return out;
                          },
                          [](const SliceLength& v) {
                              Json out = tagged("kind", "length");
                              out["maxChars"] = v.max_chars;
                              return out;
                          },
                      },
                      mode);
}

// The two verse members are written even when they hold no value, so each segment object has the
// same four names.
Json segment_to_json(const Segment& s) {
    Json out = Json::object();
    out["chapter"] = s.chapter;
    out["verse"] = song_json::opt_json(s.verse);
    out["endChapter"] = s.end_chapter;
    out["endVerse"] = song_json::opt_json(s.end_verse);
    return out;
}

namespace {

// The tag of this union is "mode", not "kind" as in the others here, and read_target asks for it
// by that name.
Json target_to_json(const CountdownTarget& target) {
    return std::visit(Overloaded{
                          [](const CountdownAt& t) {
                              Json out = tagged("mode", "at");
                              out["time"] = t.time;
                              return out;
                          },
                          [](const CountdownDuration& t) {
                              Json out = tagged("mode", "duration");
                              out["minutes"] = t.minutes;
                              return out;
                          },
                      },
                      target);
}

// Each alternative has its own member names, so medium 12 becomes kind "media" with mediaId 12 and
// carries no color member at all.
Json background_to_json(const BackgroundOverride& background) {
    return std::visit(Overloaded{
                          [](const BackgroundColor& b) {
                              Json out = tagged("kind", "color");
                              out["color"] = b.color;
                              return out;
                          },
                          [](const BackgroundGradient& b) {
                              Json out = tagged("kind", "gradient");
                              out["from"] = b.from;
                              out["to"] = b.to;
                              return out;
                          },
                          [](const BackgroundMedia& b) {
                              Json out = tagged("kind", "media");
                              out["mediaId"] = b.media_id;
                              return out;
                          },
                      },
                      background);
}

// A cut is complete with its tag; a fade also carries its length in ms.
Json transition_to_json(const TransitionOverride& transition) {
    return std::visit(Overloaded{
                          [](const TransitionCut&) { return tagged("kind", "cut"); },
                          [](const TransitionFade& t) {
                              Json out = tagged("kind", "fade");
                              out["ms"] = t.ms;
                              return out;
                          },
                      },
                      transition);
}

// Extends an object that already holds the kind tag and adds the members of the held alternative
// beside it, not in a nested object. Logo and blank add none, but still need their empty lambdas
// for the visit to compile.
void add_payload_members(Json& out, const ItemPayload& payload) {
    std::visit(Overloaded{
                   [&](const SongItem& p) { out["songId"] = p.song_id; },
                   [&](const ScriptureItem& p) {
                       out["translation"] = p.translation;
                       // Written in both cases, which keeps an absent second translation distinct
                       // from an empty text.
                       out["secondary"] = song_json::opt_json(p.secondary);
                       out["book"] = p.book;
                       Json segments = Json::array();
                       for (const auto& s : p.segments) segments.push_back(segment_to_json(s));
                       out["segments"] = std::move(segments);
                       out["mode"] = slice_mode_to_json(p.mode);
                   },
                   [&](const ImageItem& p) { out["mediaId"] = p.media_id; },
                   [&](const VideoItem& p) { out["mediaId"] = p.media_id; },
                   [&](const TextItem& p) {
                       out["title"] = p.title;
                       Json slides = Json::array();
                       // A slide is an object with a lines member, not a bare array, and
                       // read_text_slide requires that shape.
                       for (const auto& slide : p.slides) {
                           Json s = Json::object();
                           s["lines"] = slide.lines;
                           slides.push_back(std::move(s));
                       }
                       out["slides"] = std::move(slides);
                   },
                   [&](const CountdownItem& p) {
                       out["title"] = p.title;
                       out["message"] = p.message;
                       out["target"] = target_to_json(p.target);
                   },
                   [](const LogoItem&) {},
                   [](const BlankItem&) {},
                   [&](const HeaderItem& p) { out["title"] = p.title; },
                   [&](const AnnouncementItem& p) {
                       out["title"] = p.title;
                       out["body"] = p.body;
                       out["mediaId"] = song_json::opt_json(p.media_id);
                       // The enum value serves as the index: ImageLeft is 2 and gives
                       // "image_left". Enum and name list must therefore keep the same order.
                       out["layout"] = kAnnouncementLayouts[static_cast<std::size_t>(p.layout)];
                   },
               },
               payload.value);
}

// ---- readers ----

constexpr std::string_view kSliceKinds[] = {"verses", "length"};
// The readers compare the position found in these lists with fixed numbers, so moving a name would
// select the wrong alternative. The writers use their own literals, which must be spelled the
// same.
constexpr std::string_view kTargetKinds[] = {"at", "duration"};
constexpr std::string_view kBackgroundKinds[] = {"color", "gradient", "media"};
constexpr std::string_view kTransitionKinds[] = {"cut", "fade"};

// Keeps the array's order. An exception from read_element leaves the loop at once, so the caller
// gets either the whole list or none of it.
template <class T, class F>
std::vector<T> read_list(const Json& value, F&& read_element) {
    if (!value.is_array()) fail_type(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) out.push_back(read_element(element));
    return out;
}

}  // namespace

// Checks the type of each member but does not compare them: whether the end lies after the start
// is not looked at here.
Segment read_segment(const Json& value) {
    std::optional<std::uint16_t> chapter, verse, end_chapter, end_verse;
    each_member(value, "struct Segment", [&](std::string_view name, const Json& v) {
        if (name == "chapter") chapter = read_int<std::uint16_t>(v);
        else if (name == "verse") verse = read_optional_int<std::uint16_t>(v);
        else if (name == "endChapter") end_chapter = read_int<std::uint16_t>(v);
        else if (name == "endVerse") end_verse = read_optional_int<std::uint16_t>(v);
    });
    // Required members are tested only now, after the walk, because they may stand in any order in
    // the object. The verses are copied as they are, absent or not.
    Segment out;
    out.chapter = need(std::move(chapter), "chapter");
    out.end_chapter = need(std::move(end_chapter), "endChapter");
    out.verse = verse;
    out.end_verse = end_verse;
    return out;
}

// Reads the tag first and then walks the object again, so the tag may stand anywhere among the
// members. The second walk meets it too and passes over it, as its name matches no branch.
SliceMode read_slice_mode(const Json& value) {
    auto kind = read_tag(value, "kind", "SliceMode", kSliceKinds);
    if (kind == 0) {
        std::optional<std::uint8_t> count;
        each_member(value, "struct variant SliceMode::Verses", [&](std::string_view name, const Json& v) {
            if (name == "count") count = read_int<std::uint8_t>(v);
        });
        return SliceVerses{need(std::move(count), "count")};
    }
    // Only two names are in the list and an unknown one does not get past read_tag, so this point
    // means "length".
    std::optional<std::uint16_t> max_chars;
    each_member(value, "struct variant SliceMode::Length", [&](std::string_view name, const Json& v) {
        if (name == "maxChars") max_chars = read_int<std::uint16_t>(v);
    });
    return SliceLength{need(std::move(max_chars), "maxChars")};
}

namespace {

// Takes the time as any string, so "25:99" is read without complaint at this stage.
CountdownTarget read_target(const Json& value) {
    auto kind = read_tag(value, "mode", "CountdownTarget", kTargetKinds);
    if (kind == 0) {
        std::optional<std::string> time;
        each_member(value, "struct variant CountdownTarget::At", [&](std::string_view name, const Json& v) {
            if (name == "time") time = read_string(v);
        });
        return CountdownAt{need(std::move(time), "time")};
    }
    std::optional<std::uint16_t> minutes;
    each_member(value, "struct variant CountdownTarget::Duration", [&](std::string_view name, const Json& v) {
        if (name == "minutes") minutes = read_int<std::uint16_t>(v);
    });
    return CountdownDuration{need(std::move(minutes), "minutes")};
}

// Maps the name to its position and casts that to the enum: "image_right" is found at 3 and
// becomes ImageRight.
AnnouncementLayout read_layout(const Json& value) {
    if (!value.is_string()) fail_type(value, "enum AnnouncementLayout");
    // A reference avoids copying the string; the type test above has to come first because get_ref
    // throws the library's own error on another type.
    const auto& name = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < std::size(kAnnouncementLayouts); ++i) {
        if (kAnnouncementLayouts[i] == name) return static_cast<AnnouncementLayout>(i);
    }
    // No return follows, so this call must end by throwing; its list argument supplies the
    // accepted names.
    fail_unknown_variant(name, kAnnouncementLayouts);
}

// An empty lines array is a valid slide, while a missing lines member is a fault.
TextSlide read_text_slide(const Json& value) {
    std::optional<std::vector<std::string>> lines;
    each_member(value, "struct TextSlide", [&](std::string_view name, const Json& v) {
        if (name == "lines") lines = read_list<std::string>(v, read_string);
    });
    return TextSlide{need(std::move(lines), "lines")};
}

// The cases are positions in kPayloadKinds, which is also the order of the payload variant.
// Inserting a kind in the middle of that list shifts the later numbers, and the cases below must
// shift with it.
ItemPayload read_payload(const Json& value) {
    auto kind = read_tag(value, "kind", "ItemPayload", kPayloadKinds);
    // Reads the one integer member of the song, image and video kinds.
    auto single_id = [&](const char* expected) {
        std::optional<std::int64_t> id;
        // Of the three kinds that use this, only song is 0; image and video share "mediaId". The
        // same name serves the lookup and the missing-member error, so the two cannot drift apart.
        const char* member = kind == 0 ? "songId" : "mediaId";
        each_member(value, expected, [&](std::string_view name, const Json& v) {
            // One side is a string_view, so this compares characters and not pointers.
            if (name == member) id = read_int<std::int64_t>(v);
        });
        return need(std::move(id), member);
    };
    switch (kind) {
    case 0: return {SongItem{single_id("struct variant ItemPayload::Song")}};
    case 1: {
        std::optional<std::string> translation, secondary;
        std::optional<std::uint8_t> book;
        std::optional<std::vector<Segment>> segments;
        std::optional<SliceMode> mode;
        each_member(value, "struct variant ItemPayload::Scripture", [&](std::string_view name, const Json& v) {
            if (name == "translation") translation = read_string(v);
            else if (name == "secondary") secondary = read_optional_string(v);
            else if (name == "book") book = read_int<std::uint8_t>(v);
            else if (name == "segments") segments = read_list<Segment>(v, read_segment);
            else if (name == "mode") mode = read_slice_mode(v);
        });
        ScriptureItem out;
        out.translation = need(std::move(translation), "translation");
        out.book = need(std::move(book), "book");
        out.segments = need(std::move(segments), "segments");
        out.mode = need(std::move(mode), "mode");
        // Moved without need(), since a scripture item may have no second translation.
        out.secondary = std::move(secondary);
        return {std::move(out)};
    }
    case 2: return {ImageItem{single_id("struct variant ItemPayload::Image")}};
    case 3: return {VideoItem{single_id("struct variant ItemPayload::Video")}};
    case 4: {
        std::optional<std::string> title;
        std::optional<std::vector<TextSlide>> slides;
        each_member(value, "struct variant ItemPayload::Text", [&](std::string_view name, const Json& v) {
            if (name == "title") title = read_string(v);
            else if (name == "slides") slides = read_list<TextSlide>(v, read_text_slide);
        });
        TextItem out;
        out.title = need(std::move(title), "title");
        out.slides = need(std::move(slides), "slides");
        return {std::move(out)};
    }
    case 5: {
        std::optional<std::string> title, message;
        std::optional<CountdownTarget> target;
        each_member(value, "struct variant ItemPayload::Countdown", [&](std::string_view name, const Json& v) {
            if (name == "title") title = read_string(v);
            else if (name == "message") message = read_string(v);
            else if (name == "target") target = read_target(v);
        });
        CountdownItem out;
        out.title = need(std::move(title), "title");
        out.message = need(std::move(message), "message");
        out.target = need(std::move(target), "target");
        return {std::move(out)};
    }
    // Logo and blank carry no data, so nothing after the tag is read and further members have no
    // effect.
    case 6: return {LogoItem{}};
    case 7: return {BlankItem{}};
    case 8: {
        std::optional<std::string> title;
        each_member(value, "struct variant ItemPayload::Header", [&](std::string_view name, const Json& v) {
            if (name == "title") title = read_string(v);
        });
        return {HeaderItem{need(std::move(title), "title")}};
    }
    // Position 9, the announcement, is the only one left. A kind appended to kPayloadKinds without
    // its own case would land here and be read as an announcement.
    default: {
        std::optional<std::string> title, body;
        std::optional<std::int64_t> media_id;
        std::optional<AnnouncementLayout> layout;
        each_member(value, "struct variant ItemPayload::Announcement", [&](std::string_view name, const Json& v) {
            if (name == "title") title = read_string(v);
            else if (name == "body") body = read_string(v);
            else if (name == "mediaId") media_id = read_optional_int<std::int64_t>(v);
            else if (name == "layout") layout = read_layout(v);
        });
        AnnouncementItem out;
        out.title = need(std::move(title), "title");
        out.body = need(std::move(body), "body");
        out.layout = need(std::move(layout), "layout");
        // Optional, because an announcement may have no picture; the layout is required all the
        // same, and the two are not compared here.
        out.media_id = media_id;
        return {std::move(out)};
    }
    }
}

// Positions 0 and 1 return from their own blocks, and what remains is "media".
BackgroundOverride read_background(const Json& value) {
    auto kind = read_tag(value, "kind", "BackgroundOverride", kBackgroundKinds);
    if (kind == 0) {
        std::optional<std::string> color;
        each_member(value, "struct variant BackgroundOverride::Color", [&](std::string_view name, const Json& v) {
            if (name == "color") color = read_string(v);
        });
        return BackgroundColor{need(std::move(color), "color")};
    }
    if (kind == 1) {
        std::optional<std::string> from, to;
        each_member(value, "struct variant BackgroundOverride::Gradient", [&](std::string_view name, const Json& v) {
            if (name == "from") from = read_string(v);
            else if (name == "to") to = read_string(v);
        });
        // Both ends of the gradient are required, and "from" is tested first, so it is the one
        // named when both are missing.
        BackgroundGradient out;
        out.from = need(std::move(from), "from");
        out.to = need(std::move(to), "to");
        return out;
    }
    std::optional<std::int64_t> media_id;
    each_member(value, "struct variant BackgroundOverride::Media", [&](std::string_view name, const Json& v) {
        if (name == "mediaId") media_id = read_int<std::int64_t>(v);
    });
    return BackgroundMedia{need(std::move(media_id), "mediaId")};
}

// A cut returns straight after the tag; only a fade has a member to look for.
TransitionOverride read_transition(const Json& value) {
    auto kind = read_tag(value, "kind", "TransitionOverride", kTransitionKinds);
    if (kind == 0) return TransitionCut{};
    std::optional<std::uint16_t> ms;
    each_member(value, "struct variant TransitionOverride::Fade", [&](std::string_view name, const Json& v) {
        if (name == "ms") ms = read_int<std::uint16_t>(v);
    });
    return TransitionFade{need(std::move(ms), "ms")};
}

// No member is required, so an empty object reads as no overrides, which is also how
// item_overrides_to_json writes that state.
ItemOverrides read_overrides(const Json& value) {
    ItemOverrides out;
    // Background and transition are tested for null here because their readers expect an object
    // with a tag. A null therefore means the same as a missing member: the item follows the
    // service.
    each_member(value, "struct ItemOverrides", [&](std::string_view name, const Json& v) {
        if (name == "theme") out.theme = read_optional_string(v);
        else if (name == "background") out.background = v.is_null() ? std::nullopt : std::optional(read_background(v));
        else if (name == "transition") out.transition = v.is_null() ? std::nullopt : std::optional(read_transition(v));
        else if (name == "operatorNotes") out.operator_notes = read_optional_string(v);
    });
    return out;
}

// Starts from empty overrides, so a record without that member still reads, while uid and payload
// must both be present.
ItemRecord read_record(const Json& value) {
    std::optional<std::string> uid;
    std::optional<ItemPayload> payload;
    ItemOverrides overrides;
    each_member(value, "struct ItemRecord", [&](std::string_view name, const Json& v) {
        if (name == "uid") uid = read_string(v);
        else if (name == "payload") payload = read_payload(v);
        else if (name == "overrides") overrides = read_overrides(v);  // null is refused, unlike a missing member
    });
    ItemRecord out;
    out.uid = need(std::move(uid), "uid");
    out.payload = need(std::move(payload), "payload");
    out.overrides = std::move(overrides);
    return out;
}

// T is deduced from the reader passed in, so read_payload yields a ReadResult<ItemPayload>. The
// parsed document lives until the function returns, which covers the reference the reader works
// on.
template <class T>
ReadResult<T> from_text(std::string_view text, T (*read)(const Json&)) {
    auto parsed = parse_document(text);
    // A parse fault leaves through the same error type as a fault in a member, so callers have one
    // failure to handle.
    if (!parsed) return std::unexpected(std::move(parsed).error());
    return capture([&] { return read(*parsed); });
}

}  // namespace

// The tag comes from kind_name(), the same list read_payload searches, so the written name is one
// the reader knows.
Json item_payload_to_json(const ItemPayload& payload) {
    Json out = tagged("kind", payload.kind_name());
    add_payload_members(out, payload);
    return out;
}

// Leaves out what is not set instead of writing null, unlike the optional members of a payload.
// With only a theme set, the object holds just "theme".
Json item_overrides_to_json(const ItemOverrides& overrides) {
    Json out = Json::object();
    if (overrides.theme) out["theme"] = *overrides.theme;
    if (overrides.background) out["background"] = background_to_json(*overrides.background);
    if (overrides.transition) out["transition"] = transition_to_json(*overrides.transition);
    if (overrides.operator_notes) out["operatorNotes"] = *overrides.operator_notes;
    return out;
}

// Overrides are written even when there are none, as an empty object; null would not do, because
// the reader refuses it.
Json item_record_to_json(const ItemRecord& record) {
    Json out = Json::object();
    out["uid"] = record.uid;
    out["payload"] = item_payload_to_json(record.payload);
    out["overrides"] = item_overrides_to_json(record.overrides);
    return out;
}

std::string write_item_payload_json(const ItemPayload& payload) { return compact(item_payload_to_json(payload)); }

std::string write_item_overrides_json(const ItemOverrides& overrides) {
    // Skips building a Json value for the case with nothing to write; the result is the same empty
    // object.
    if (overrides.empty()) return "{}";
    return compact(item_overrides_to_json(overrides));
}

// Appends the record to out with its first line unindented, because the caller has already written
// that margin. At level 2 with a unit of two spaces, the record's members stand behind six spaces
// and its closing brace behind four.
void write_item_record_pretty(const ItemRecord& record, std::string& out, int level, std::string_view indent_unit) {
    // The library takes one fill character and a width, while the margin below repeats the whole
    // unit. The two agree only when the unit is a single character repeated, such as two spaces or
    // one tab.
    auto unit_char = indent_unit.empty() ? ' ' : indent_unit.front();
    // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8, so such a text
    // changes in the output and does not raise an exception.
    auto text = item_record_to_json(record).dump(static_cast<int>(indent_unit.size()), unit_char, false,
                                                 Json::error_handler_t::replace);
    std::string margin;
    for (int i = 0; i < level; ++i) margin += indent_unit;
    // Texts escape their line breaks, so every raw one starts a structural line.
    for (char c : text) {
        out += c;
        if (c == '\n') out += margin;
    }
}

// The entries for an already parsed value. They start at the same internal readers as the text
// entries, and capture hands a fault back as the error of the result, so a caller that itself
// works with exceptions has to throw it again.
ReadResult<ItemPayload> item_payload_from_value(const Json& value) { return capture([&] { return read_payload(value); }); }
ReadResult<ItemOverrides> item_overrides_from_value(const Json& value) {
    return capture([&] { return read_overrides(value); });
}
ReadResult<ItemRecord> item_record_from_value(const Json& value) { return capture([&] { return read_record(value); }); }

// The entries for stored text: one call parses it and reads the value.
ReadResult<ItemPayload> item_payload_from_text(std::string_view text) { return from_text(text, read_payload); }
ReadResult<ItemOverrides> item_overrides_from_text(std::string_view text) { return from_text(text, read_overrides); }
ReadResult<ItemRecord> item_record_from_text(std::string_view text) { return from_text(text, read_record); }

}  // namespace orlenta::service_items
