#pragma once
// The items of a service: what each one shows (its payload, one of ten kinds) and how it may
// differ from the rest of the service (its overrides). Plain values; the kinds of every union
// keep their declared order, which the JSON readers list when they refuse a kind name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orlenta::service_items {

// One part of a Bible passage; an absent verse means the chapter's first (or last) verse.
struct Segment {
    std::uint16_t chapter = 0;
    std::optional<std::uint16_t> verse;
    std::uint16_t end_chapter = 0;
    std::optional<std::uint16_t> end_verse;
    bool operator==(const Segment&) const = default;
};

struct SliceVerses {
    std::uint8_t count = 0;
    bool operator==(const SliceVerses&) const = default;
};
struct SliceLength {
    std::uint16_t max_chars = 0;
    bool operator==(const SliceLength&) const = default;
};
using SliceMode = std::variant<SliceVerses, SliceLength>;

struct TextSlide {
    std::vector<std::string> lines;
    bool operator==(const TextSlide&) const = default;
};

struct CountdownAt {
    std::string time;  // "HH:MM", checked by validation only
    bool operator==(const CountdownAt&) const = default;
};
struct CountdownDuration {
    std::uint16_t minutes = 0;
    bool operator==(const CountdownDuration&) const = default;
};
using CountdownTarget = std::variant<CountdownAt, CountdownDuration>;

enum class AnnouncementLayout { TextOnly, ImageBackground, ImageLeft, ImageRight };

struct SongItem {
    std::int64_t song_id = 0;
    bool operator==(const SongItem&) const = default;
};
struct ScriptureItem {
    std::string translation;
    std::optional<std::string> secondary;  // absent: one translation only (distinct from "")
    std::uint8_t book = 0;
    std::vector<Segment> segments;
    SliceMode mode;
    bool operator==(const ScriptureItem&) const = default;
};
struct ImageItem {
    std::int64_t media_id = 0;
    bool operator==(const ImageItem&) const = default;
};
struct VideoItem {
    std::int64_t media_id = 0;
    bool operator==(const VideoItem&) const = default;
};
struct TextItem {
    std::string title;
    std::vector<TextSlide> slides;
    bool operator==(const TextItem&) const = default;
};
struct CountdownItem {
    std::string title;
    std::string message;
    CountdownTarget target;
    bool operator==(const CountdownItem&) const = default;
};
struct LogoItem {
    bool operator==(const LogoItem&) const = default;
};
struct BlankItem {
    bool operator==(const BlankItem&) const = default;
};
struct HeaderItem {
    std::string title;
    bool operator==(const HeaderItem&) const = default;
};
struct AnnouncementItem {
    std::string title;
    std::string body;
    std::optional<std::int64_t> media_id;
    AnnouncementLayout layout = AnnouncementLayout::TextOnly;
    bool operator==(const AnnouncementItem&) const = default;
};

struct ItemPayload {
    std::variant<SongItem, ScriptureItem, ImageItem, VideoItem, TextItem, CountdownItem, LogoItem, BlankItem,
                 HeaderItem, AnnouncementItem>
        value;

    // "song" … "announcement": the item row's kind column.
    std::string_view kind_name() const;
    // The one library row the item depends on: a song, or the medium of an image, video or
    // announcement. Media named only in a background override are not references.
    std::optional<std::int64_t> ref_id() const;
    bool operator==(const ItemPayload&) const = default;
};

struct BackgroundColor {
    std::string color;
    bool operator==(const BackgroundColor&) const = default;
};
struct BackgroundGradient {
    std::string from;
    std::string to;
    bool operator==(const BackgroundGradient&) const = default;
};
struct BackgroundMedia {
    std::int64_t media_id = 0;
    bool operator==(const BackgroundMedia&) const = default;
};
using BackgroundOverride = std::variant<BackgroundColor, BackgroundGradient, BackgroundMedia>;

struct TransitionCut {
    bool operator==(const TransitionCut&) const = default;
};
struct TransitionFade {
    std::uint16_t ms = 0;
    bool operator==(const TransitionFade&) const = default;
};
using TransitionOverride = std::variant<TransitionCut, TransitionFade>;

struct ItemOverrides {
    std::optional<std::string> theme;
    std::optional<BackgroundOverride> background;
    std::optional<TransitionOverride> transition;
    std::optional<std::string> operator_notes;

    bool empty() const { return !theme && !background && !transition && !operator_notes; }
    bool operator==(const ItemOverrides&) const = default;
};

struct ItemRecord {
    std::string uid;
    ItemPayload payload;
    ItemOverrides overrides;  // a record read without overrides has none
    bool operator==(const ItemRecord&) const = default;
};

// The kind names of every union, in declared order.
inline constexpr std::string_view kPayloadKinds[] = {"song", "scripture", "image", "video", "text",
                                                     "countdown", "logo", "blank", "header", "announcement"};
inline constexpr std::string_view kAnnouncementLayouts[] = {"text_only", "image_background", "image_left",
                                                            "image_right"};

}  // namespace orlenta::service_items
