/*
 * Converts a theme to JSON and back. Writing copies the members into JSON objects and turns
 * enumerators into words; reading walks a tree of positioned nodes, with one function per record
 * and each_member driving them all. A reader reports trouble by throwing a Fault, and read_node
 * turns it into the returned error, so both public readers share the same rules. Reading settles
 * only shape, types and integer widths: a dim of 200 fits its 8 bits and is accepted here,
 * although validate_theme refuses it.
 */
#include "domain/theme_json.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "domain/positioned_json.hpp"
#include "domain/song_json.hpp"
#include "domain/variant_text.hpp"

namespace orlenta::themes {
namespace {

using positioned_json::Node;
using positioned_json::Place;
using Names = std::span<const std::string_view>;

// In these tables a word's index is its enumerator's value, used in both directions without a
// check. A new or moved enumerator in theme.hpp needs the same change here, or themes are written
// and read with the wrong word.
constexpr std::array<std::string_view, 2> kFits{"cover", "contain"};
constexpr std::array<std::string_view, 2> kSizeModes{"auto", "fixed"};
constexpr std::array<std::string_view, 3> kAligns{"left", "center", "right"};
constexpr std::array<std::string_view, 3> kVerticalAligns{"top", "middle", "bottom"};
constexpr std::array<std::string_view, 4> kPositions{"hidden", "top", "bottom", "below"};
constexpr std::array<std::string_view, 2> kTransitions{"cut", "fade"};
// Not tied to an enum: the index is the kind number that read_background_members branches on. The
// writer spells these words itself, so both places must agree.
constexpr std::array<std::string_view, 4> kBackgrounds{"color", "gradient", "image", "video"};

// ---- writing

Json background_json(const ThemeBackground& bg) {
    Json out = Json::object();
    std::visit(
        [&out](const auto& b) {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, ColorBackground>) {
                out["kind"] = "color";
                out["color"] = b.color;
            } else if constexpr (std::is_same_v<B, GradientBackground>) {
                out["kind"] = "gradient";
                out["from"] = b.from;
                out["to"] = b.to;
                out["angle"] = b.angle;
            } else {
                // Images and videos have the same members, so one branch writes both and only the
                // kind tells them apart.
                out["kind"] = std::is_same_v<B, ImageBackground> ? "image" : "video";
                out["mediaId"] = b.media_id;
                out["fit"] = kFits[static_cast<std::size_t>(b.fit)];
            }
        },
        bg);
    return out;
}

// The value must be one of the declared enumerators, since it indexes the table directly.
template <class E, std::size_t N>
std::string_view name_of(E value, const std::array<std::string_view, N>& names) {
    return names[static_cast<std::size_t>(value)];
}

// ---- reading

struct Fault {
    // Thrown by the readers below and caught in read_node, so it does not leave this file. The
    // message stays without its position until then.
    std::string message;
    // Kept apart from the message so that read_background can replace it while the fault is on its
    // way up.
    Place place;
};

[[noreturn]] void fail(std::string message, const Place& place) { throw Fault{std::move(message), place}; }

// Names what was found, for the "invalid type" messages. Containers are named here; scalars get
// the wording that songs use.
std::string describe(const Node& node) {
    if (node.kind == Node::Kind::Array) return "sequence";
    if (node.kind == Node::Kind::Object) return "map";
    return song_json::describe(node.scalar);
}

[[noreturn]] void invalid_type(const Node& node, std::string_view expected) {
    fail("invalid type: " + describe(node) + ", expected " + std::string(expected), node.end);
}

// A number with a fraction part, even 1.0, is not an integer node and ends as "invalid type". An
// integer that does not fit is "invalid value": for u8, an unsigned 300 fails because 300 > 255,
// and -1 fails because -1 < 0.
template <class Int>
Int integer(const Node& node, std::string_view type) {
    const Json& v = node.scalar;
    if (node.kind == Node::Kind::Scalar && v.is_number_integer()) {
        // Each comparison is made in 64 bits with the signedness the number is stored in; mixing
        // them would turn -1 into a huge unsigned value.
        bool fits = v.is_number_unsigned()
                        ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())
                        : v.get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<Int>::min());
        if (!fits) fail("invalid value: integer `" + v.dump() + "`, expected " + std::string(type), node.end);
        return v.is_number_unsigned() ? static_cast<Int>(v.get<std::uint64_t>()) : static_cast<Int>(v.get<std::int64_t>());
    }
    invalid_type(node, type);
}

std::uint8_t u8(const Node& n) { return integer<std::uint8_t>(n, "u8"); }
std::uint16_t u16(const Node& n) { return integer<std::uint16_t>(n, "u16"); }

// The node kind is tested first, so the scalar is consulted only for a scalar node. The same order
// holds in boolean().
std::string text(const Node& node) {
    if (node.kind != Node::Kind::Scalar || !node.scalar.is_string()) invalid_type(node, "a string");
    return node.scalar.get<std::string>();
}

bool boolean(const Node& node) {
    if (node.kind != Node::Kind::Scalar || !node.scalar.is_boolean()) invalid_type(node, "a boolean");
    return node.scalar.get<bool>();
}

[[noreturn]] void unknown_variant(const std::string& given, Names names, const Place& place) {
    fail(unknown_variant_text(given, names), place);
}

// The match is exact, so "Cover" is not "cover". The index found is cast straight to E; with E =
// std::size_t the caller gets the bare index, which read_background relies on.
template <class E, std::size_t N>
E variant(const Node& node, const std::array<std::string_view, N>& names) {
    std::string given = text(node);
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == given) return static_cast<E>(i);
    unknown_variant(given, names, node.end);
}

// Walks an object's members: unknown names are skipped, a repeated one is a fault, and the
// first missing one in `names` order is named once the object ends.
template <std::size_t N, class F>
void each_member(const Node& object, std::string_view record, const std::array<std::string_view, N>& names, F&& on) {
    // Values are read in document order, so with several bad members the one standing first is
    // reported. Missing members come to light only after the values present have been read without
    // a fault.
    if (object.kind != Node::Kind::Object) invalid_type(object, record);
    std::array<bool, N> seen{};
    for (std::size_t m = 0; m < object.members.size(); ++m) {
        const auto& [name, value] = object.members[m];
        // A name that matches nothing falls through here, which is how unknown members are
        // skipped, even repeated ones.
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] != name) continue;
            // Tested before the value is read: in {"ms":300,"ms":-1} the fault is the duplicate,
            // placed at the end of the second key, and the -1 is not looked at.
            if (seen[i]) fail("duplicate field `" + name + "`", object.key_ends[m]);
            seen[i] = true;
            on(i, value);
        }
    }
    // Since this throws for any gap, a caller whose each_member returns has had every member set,
    // and the defaults in its record do not survive.
    for (std::size_t i = 0; i < N; ++i)
        if (!seen[i]) fail("missing field `" + std::string(names[i]) + "`", object.end);
}

// The kind is an index into kBackgrounds; the last return takes whatever is not 0, 1 or 2. The
// "kind" member is still in the node but in none of these name lists, so each_member passes over
// it, as it does an "angle" in a plain colour background.
ThemeBackground read_background_members(const Node& node, std::size_t kind) {
    static constexpr std::array<std::string_view, 1> color_names{"color"};
    static constexpr std::array<std::string_view, 3> gradient_names{"from", "to", "angle"};
    static constexpr std::array<std::string_view, 2> media_names{"mediaId", "fit"};
    if (kind == 0) {
        ColorBackground bg;
        each_member(node, "struct ColorBackground", color_names, [&](std::size_t, const Node& v) { bg.color = text(v); });
        return bg;
    }
    if (kind == 1) {
        GradientBackground bg;
        each_member(node, "struct GradientBackground", gradient_names, [&](std::size_t i, const Node& v) {
            if (i == 0) bg.from = text(v);
            else if (i == 1) bg.to = text(v);
            else bg.angle = u16(v);
        });
        return bg;
    }
    std::int64_t media_id = 0;
    BackgroundFit fit = BackgroundFit::Cover;
    each_member(node, "struct MediaBackground", media_names, [&](std::size_t i, const Node& v) {
        if (i == 0) media_id = integer<std::int64_t>(v, "i64");
        else fit = variant<BackgroundFit>(v, kFits);
    });
    if (kind == 2) return ImageBackground{media_id, fit};
    return VideoBackground{media_id, fit};
}

// The background is tagged by "kind", which may stand anywhere among its members. Its faults
// are found once the whole object has been read, so they all stand at its end.
ThemeBackground read_background(const Node& node) {
    try {
        if (node.kind != Node::Kind::Object) invalid_type(node, "internally tagged enum ThemeBackground");
        const Node* tag = nullptr;
        // A full pass for the tag comes first, because the members cannot be interpreted before
        // the kind is known. A repeated "kind" is thus reported ahead of any fault in the other
        // members.
        for (std::size_t m = 0; m < node.members.size(); ++m) {
            if (node.members[m].first != "kind") continue;
            if (tag) fail("duplicate field `kind`", node.end);
            tag = &node.members[m].second;
        }
        if (!tag) fail("missing field `kind`", node.end);
        // Without this test variant() would refuse the tag as well, but with "a string" as the
        // expected type.
        if (tag->kind != Node::Kind::Scalar || !tag->scalar.is_string()) invalid_type(*tag, "variant identifier");
        auto kind = static_cast<std::size_t>(variant<std::size_t>(*tag, kBackgrounds));
        return read_background_members(node, kind);
    } catch (Fault& f) {
        // Caught by reference, so the bare throw passes on the changed fault: an angle that is a
        // string keeps its message but gets the position of the background's end.
        f.place = node.end;
        throw;
    }
}

Shadow read_shadow(const Node& node) {
    static constexpr std::array<std::string_view, 2> names{"blur", "opacity"};
    Shadow s;
    // Both members have the same type, so the conditional yields the member itself and the
    // assignment goes into the record. Index 0 is the first entry in names, here and in the
    // readers below.
    each_member(node, "struct Shadow", names, [&](std::size_t i, const Node& v) { (i == 0 ? s.blur : s.opacity) = u8(v); });
    return s;
}

Outline read_outline(const Node& node) {
    static constexpr std::array<std::string_view, 2> names{"width", "color"};
    Outline o;
    each_member(node, "struct Outline", names, [&](std::size_t i, const Node& v) {
        if (i == 0) o.width = u8(v);
        else o.color = text(v);
    });
    return o;
}

TextStyle read_text(const Node& node) {
    static constexpr std::array<std::string_view, 13> names{"fontFamily", "weight",     "sizeMode",      "size",
                                                            "color",      "shadow",     "outline",       "align",
                                                            "verticalAlign", "uppercase", "lineHeight", "marginX",
                                                            "marginY"};
    TextStyle t;
    // The case numbers are positions in names, so moving an entry means renumbering the cases. The
    // order also decides which gap is reported: without "weight" and "marginY", the message names
    // "weight".
    each_member(node, "struct TextStyle", names, [&](std::size_t i, const Node& v) {
        switch (i) {
        case 0: t.font_family = text(v); break;
        case 1: t.weight = u16(v); break;
        case 2: t.size_mode = variant<SizeMode>(v, kSizeModes); break;
        case 3: t.size = u16(v); break;
        case 4: t.color = text(v); break;
        case 5: t.shadow = read_shadow(v); break;
        case 6: t.outline = read_outline(v); break;
        case 7: t.align = variant<TextAlign>(v, kAligns); break;
        case 8: t.vertical_align = variant<VerticalAlign>(v, kVerticalAligns); break;
        case 9: t.uppercase = boolean(v); break;
        case 10: t.line_height = u16(v); break;
        case 11: t.margin_x = u8(v); break;
        default: t.margin_y = u8(v); break;
        }
    });
    return t;
}

ReferenceStyle read_reference(const Node& node) {
    static constexpr std::array<std::string_view, 3> names{"position", "size", "color"};
    ReferenceStyle r;
    each_member(node, "struct ReferenceStyle", names, [&](std::size_t i, const Node& v) {
        if (i == 0) r.position = variant<ReferencePosition>(v, kPositions);
        else if (i == 1) r.size = u8(v);
        else r.color = text(v);
    });
    return r;
}

ThemeTransition read_transition(const Node& node) {
    static constexpr std::array<std::string_view, 2> names{"kind", "ms"};
    ThemeTransition t;
    each_member(node, "struct ThemeTransition", names, [&](std::size_t i, const Node& v) {
        if (i == 0) t.kind = variant<TransitionKind>(v, kTransitions);
        else t.ms = u16(v);
    });
    return t;
}

Theme read_theme(const Node& node) {
    static constexpr std::array<std::string_view, 5> names{"background", "dim", "text", "reference", "transition"};
    Theme theme;
    // Faults in nested records pass through here with their own place, apart from those in the
    // background, which have been moved to its end.
    each_member(node, "struct Theme", names, [&](std::size_t i, const Node& v) {
        switch (i) {
        case 0: theme.background = read_background(v); break;
        case 1: theme.dim = u8(v); break;
        case 2: theme.text = read_text(v); break;
        case 3: theme.reference = read_reference(v); break;
        default: theme.transition = read_transition(v); break;
        }
    });
    return theme;
}

// The text serves only to turn a fault's place into the message's suffix; the node already holds
// all the data.
std::expected<Theme, std::string> read_node(const Node& node, std::string_view text) {
    try {
        return read_theme(node);
    } catch (const Fault& f) {
        return std::unexpected(f.message + positioned_json::place_suffix(text, f.place));
    }
}

}  // namespace

// The member names must match the lists in the readers: a name spelled differently here would be
// skipped on reading and then reported as missing.
Json theme_to_json(const Theme& theme) {
    const auto& t = theme.text;
    Json text = Json::object();
    text["fontFamily"] = t.font_family;
    text["weight"] = t.weight;
    text["sizeMode"] = name_of(t.size_mode, kSizeModes);
    text["size"] = t.size;
    text["color"] = t.color;
    text["shadow"] = Json{{"blur", t.shadow.blur}, {"opacity", t.shadow.opacity}};
    text["outline"] = Json{{"width", t.outline.width}, {"color", t.outline.color}};
    text["align"] = name_of(t.align, kAligns);
    text["verticalAlign"] = name_of(t.vertical_align, kVerticalAligns);
    text["uppercase"] = t.uppercase;
    text["lineHeight"] = t.line_height;
    text["marginX"] = t.margin_x;
    text["marginY"] = t.margin_y;
    Json out = Json::object();
    out["background"] = background_json(theme.background);
    out["dim"] = theme.dim;
    out["text"] = std::move(text);
    out["reference"] = Json{{"position", name_of(theme.reference.position, kPositions)},
                            {"size", theme.reference.size},
                            {"color", theme.reference.color}};
    out["transition"] = Json{{"kind", name_of(theme.transition.kind, kTransitions)}, {"ms", theme.transition.ms}};
    return out;
}

std::string write_theme_json(const Theme& theme) { return compact(theme_to_json(theme)); }

std::expected<Theme, std::string> read_theme_json(std::string_view text) {
    auto node = positioned_json::parse(text);
    // Text that is not valid JSON ends here with the parser's own message, before any theme rule
    // is applied.
    if (!node) return std::unexpected(node.error().message);
    return read_node(*node, text);
}

// Turns the value into the same node tree that the parser yields, so the record readers need no
// second version.
std::expected<Theme, std::string> read_theme_value(const Json& value) {
    return read_node(positioned_json::from_json(value), {});
}

}  // namespace orlenta::themes
