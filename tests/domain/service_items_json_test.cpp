/*
 * Checks the JSON form of service items in both directions. Payloads and overrides each have a
 * compact text of their own, while a whole record with its uid is written indented for use inside
 * a larger document. The tests send each kind through both forms, pin the written text, and then
 * show where reading is lenient and where it is strict, down to the error messages. Size and
 * nesting limits and the short lookups on a payload come last.
 */
#include <gtest/gtest.h>

#include "domain/service_items_json.hpp"

namespace orlenta::service_items {
namespace {

// Leaving out the overrides gives a record with none set, which is written as an empty object.
ItemRecord record(std::string uid, ItemPayload payload, ItemOverrides overrides = {}) {
    return ItemRecord{std::move(uid), std::move(payload), std::move(overrides)};
}

// One record of every kind of every union.
std::vector<ItemRecord> every_kind() {
    // Sets all four overrides at once. The note has quotes, a line break and a backslash, which
    // must be escaped in JSON and come back unchanged.
    ItemOverrides all;
    all.theme = "t-1";
    all.background = BackgroundGradient{"#000", "#fff"};
    all.transition = TransitionFade{400};
    all.operator_notes = "Nota \"con\" comillas\n y \\ barra";
    // Together with the record above and the one below, this covers the three background kinds and
    // both transitions.
    ItemOverrides color;
    color.background = BackgroundColor{"#123456"};
    color.transition = TransitionCut{};
    ItemOverrides media;
    media.background = BackgroundMedia{7};
    // The ids include the smallest and largest 64-bit values, which would lose digits if they
    // passed through a double. The smallest is written as a subtraction because its positive
    // digits do not fit a signed literal. Empty lists, a slide without lines, a control character
    // and the top 16-bit length are in here for the same reason: they are the values most easily
    // lost on the way.
    return {
        record("a", {SongItem{-9223372036854775807LL - 1}}, all),
        record("b", {ScriptureItem{"RVR1960", std::nullopt, 43, {{3, 16, 3, std::nullopt}}, SliceVerses{2}}}, color),
        record("c", {ScriptureItem{"RVR1960", "KJV", 1, {}, SliceLength{65535}}}, media),
        record("d", {ImageItem{12}}),
        record("e", {VideoItem{9223372036854775807LL}}),
        record("f", {TextItem{"Título ñ / \x01", {{{"a", "b"}}, {{}}}}}),
        record("g", {TextItem{"", {}}}),
        record("h", {CountdownItem{"Inicio", "", CountdownAt{"10:30"}}}),
        record("i", {CountdownItem{"Inicio", "Comenzamos en", CountdownDuration{0}}}),
        record("j", {LogoItem{}}),
        record("k", {BlankItem{}}),
        record("l", {HeaderItem{"Alabanza"}}),
        record("m", {AnnouncementItem{"Cena", "Viernes", 12, AnnouncementLayout::ImageLeft}}),
        record("n", {AnnouncementItem{"Cena", "", std::nullopt, AnnouncementLayout::TextOnly}}),
        record("o", {AnnouncementItem{"x", "y", 3, AnnouncementLayout::ImageBackground}}),
        record("p", {AnnouncementItem{"x", "y", 3, AnnouncementLayout::ImageRight}}),
    };
}

TEST(ServiceItemsJson, EveryKindRoundTripsThroughBothForms) {
    for (const auto& item : every_kind()) {
        auto payload_text = write_item_payload_json(item.payload);
        auto overrides_text = write_item_overrides_json(item.overrides);
        EXPECT_EQ(item_payload_from_text(payload_text).value(), item.payload) << payload_text;
        EXPECT_EQ(item_overrides_from_text(overrides_text).value(), item.overrides) << overrides_text;
        // The compact form has to stay on one line, so no raw line break may appear in it.
        EXPECT_EQ(payload_text.find('\n'), std::string::npos);

        std::string pretty;
        write_item_record_pretty(item, pretty, 2);
        // The level shifts the indentation alone; a record written at level 2 must still read back
        // as a document of its own.
        auto back = item_record_from_text(pretty);
        ASSERT_TRUE(back) << back.error() << "\n" << pretty;
        EXPECT_EQ(*back, item);
    }
}

TEST(ServiceItemsJson, CompactFormsHaveTheirMemberOrder) {
    struct Case {
        ItemPayload payload;
        const char* text;
    } cases[] = {
        {{SongItem{5}}, R"({"kind":"song","songId":5})"},
        {{ScriptureItem{"RVR", std::nullopt, 43, {{3, 16, 3, std::nullopt}}, SliceVerses{2}}},
         R"({"kind":"scripture","translation":"RVR","secondary":null,"book":43,"segments":[{"chapter":3,"verse":16,"endChapter":3,"endVerse":null}],"mode":{"kind":"verses","count":2}})"},
        {{TextItem{"T", {{{}}}}}, R"({"kind":"text","title":"T","slides":[{"lines":[]}]})"},
        {{CountdownItem{"C", "m", CountdownDuration{5}}},
         R"({"kind":"countdown","title":"C","message":"m","target":{"mode":"duration","minutes":5}})"},
        {{LogoItem{}}, R"({"kind":"logo"})"},
        {{AnnouncementItem{"A", "B", std::nullopt, AnnouncementLayout::TextOnly}},
         R"({"kind":"announcement","title":"A","body":"B","mediaId":null,"layout":"text_only"})"},
        {{HeaderItem{"é/\t\x1f"}}, "{\"kind\":\"header\",\"title\":\"é/\\t\\u001f\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(write_item_payload_json(c.payload), c.text);

    ItemOverrides notes;
    notes.operator_notes = "n";
    // Overrides differ from payloads here: what is unset is left out instead of being written as
    // null.
    EXPECT_EQ(write_item_overrides_json({}), "{}");
    EXPECT_EQ(write_item_overrides_json(notes), R"({"operatorNotes":"n"})");
    // The fields are set in the reverse of the written order, which shows that the text follows
    // the format and not the order of assignment.
    ItemOverrides all;
    all.operator_notes = "n";
    all.transition = TransitionCut{};
    all.background = BackgroundMedia{7};
    all.theme = "t";
    EXPECT_EQ(write_item_overrides_json(all),
              R"({"theme":"t","background":{"kind":"media","mediaId":7},"transition":{"kind":"cut"},"operatorNotes":"n"})");
}

TEST(ServiceItemsJson, IndentedFormNestsAtTheWritersLevel) {
    // The caller has already written the list bracket and the indentation, so the opening brace
    // follows directly. At level 1 the members get four spaces and the closing brace two. No
    // newline or comma is added at the end; that is left to the caller.
    std::string out = "[\n  ";
    write_item_record_pretty(record("u", {TextItem{"T", {{{}}}}}), out, 1);
    EXPECT_EQ(out,
              "[\n  {\n"
              "    \"uid\": \"u\",\n"
              "    \"payload\": {\n"
              "      \"kind\": \"text\",\n"
              "      \"title\": \"T\",\n"
              "      \"slides\": [\n"
              "        {\n"
              "          \"lines\": []\n"
              "        }\n"
              "      ]\n"
              "    },\n"
              "    \"overrides\": {}\n"
              "  }");
}

TEST(ServiceItemsJson, ReadsLenientlyWhereTheFormAllows) {
    // Tag last, extra members skipped, null optionals absent, missing overrides empty.
    auto payload = item_payload_from_text(R"({"songId":5,"title":"x","kind":"song"})");
    ASSERT_TRUE(payload);
    // Writing the payload again shows that the extra title was not kept and that the kind is back
    // in front.
    EXPECT_EQ(write_item_payload_json(*payload), R"({"kind":"song","songId":5})");
    // The logo kind has no title, so a number in that member is skipped like any unknown one and
    // its type is not checked.
    EXPECT_EQ(write_item_payload_json(item_payload_from_text(R"({"kind":"logo","title":3})").value()), R"({"kind":"logo"})");

    // The segment has neither verse nor endVerse and the translation has no secondary; all three
    // may be missing. The end chapter may not, as a case further down shows.
    auto scripture = item_payload_from_text(
        R"({"kind":"scripture","translation":"R","book":1,"segments":[{"chapter":1,"endChapter":2}],"mode":{"kind":"length","maxChars":80}})");
    ASSERT_TRUE(scripture) << scripture.error();
    EXPECT_FALSE(std::get<ScriptureItem>(scripture->value).secondary);
    auto empty_secondary = item_payload_from_text(
        R"({"kind":"scripture","translation":"R","secondary":"","book":1,"segments":[],"mode":{"kind":"verses","count":1}})");
    // An empty string is a value of its own and must not be turned into an absent one.
    EXPECT_EQ(std::get<ScriptureItem>(empty_secondary->value).secondary, std::optional<std::string>(""));

    // For overrides, null means the same as leaving the member out.
    auto overrides = item_overrides_from_text(R"({"background":null,"transition":null,"theme":null,"other":[1]})");
    ASSERT_TRUE(overrides);
    EXPECT_TRUE(overrides->empty());

    auto no_overrides = item_record_from_text(R"({"uid":"a","payload":{"kind":"blank"}})");
    ASSERT_TRUE(no_overrides);
    EXPECT_EQ(*no_overrides, record("a", {BlankItem{}}));
}

TEST(ServiceItemsJson, StrictReadingNamesTheFault) {
    // Messages about an unknown kind list the accepted names in this order, so a new payload kind
    // has to be added here as well.
    const std::string payload_kinds =
        "`song`, `scripture`, `image`, `video`, `text`, `countdown`, `logo`, `blank`, `header`, `announcement`";
    struct Case {
        const char* text;
        // An empty message stands for cases where an error is required but its wording is not
        // pinned, as with text after the document or a document that breaks off.
        std::string message;
    } cases[] = {
        {R"({"kind":"Song","songId":1})", "unknown variant `Song`, expected one of " + payload_kinds},
        {R"({"kind":3})", "invalid type: integer `3`, expected variant identifier"},
        {R"({"songId":1})", "missing field `kind`"},
        {R"([1])", "invalid type: sequence, expected internally tagged enum ItemPayload"},
        {R"({"kind":"countdown","title":"t","message":"m","target":{"minutes":5}})", "missing field `mode`"},
        {R"({"kind":"countdown","title":"t","message":"m","target":{"mode":"later"}})",
         "unknown variant `later`, expected one of `at`, `duration`"},
        {R"({"kind":"scripture","translation":"R","book":300,"segments":[],"mode":{"kind":"verses","count":1}})",
         "invalid value: integer `300`, expected u8"},
        {R"({"kind":"scripture","translation":"R","book":1,"segments":[],"mode":{"kind":"verses","count":-1}})",
         "invalid value: integer `-1`, expected u8"},
        {R"({"kind":"scripture","translation":"R","book":1,"segments":[],"mode":{"kind":"pages"}})",
         "unknown variant `pages`, expected one of `verses`, `length`"},
        {R"({"kind":"scripture","translation":"R","book":1,"segments":[{"chapter":1}],"mode":{"kind":"verses","count":1}})",
         "missing field `endChapter`"},
        {R"({"kind":"scripture","translation":"R","book":1,"segments":{},"mode":{"kind":"verses","count":1}})",
         "invalid type: map, expected a sequence"},
        {R"({"kind":"song","songId":2.5})", "invalid type: floating point `2.5`, expected i64"},
        {R"({"kind":"song","songId":5.0})", "invalid type: floating point `5.0`, expected i64"},
        {R"({"kind":"song","songId":"2"})", "invalid type: string \"2\", expected i64"},
        {R"({"kind":"song"})", "missing field `songId`"},
        {R"({"kind":"text","title":"t","slides":[{"lines":[1]}]})", "invalid type: integer `1`, expected a string"},
        {R"({"kind":"text","title":"t","slides":[3]})", "invalid type: integer `3`, expected struct TextSlide"},
        {R"({"kind":"announcement","title":"t","body":"b","layout":"left"})",
         "unknown variant `left`, expected one of `text_only`, `image_background`, `image_left`, `image_right`"},
        {R"({"kind":"announcement","title":"t","body":"b","layout":1})",
         "invalid type: integer `1`, expected enum AnnouncementLayout"},
        {R"({"kind":"song","songId":1,"kind":"song"})", "duplicate field `kind`"},
        {R"({"kind":"song","songId":1} x)", ""},
        {R"({"kind":"song",)", ""},
    };
    for (const auto& c : cases) {
        auto read = item_payload_from_text(c.text);
        // Stops before the error is read, since a successful result has none.
        ASSERT_FALSE(read) << c.text;
        if (!c.message.empty()) {
            EXPECT_EQ(read.error(), c.message) << c.text;
        }
    }

    struct OverridesCase {
        const char* text;
        const char* message;
    } override_cases[] = {
        {R"({"transition":{"kind":"fade"}})", "missing field `ms`"},
        {R"({"transition":{"kind":"fade","ms":70000}})", "invalid value: integer `70000`, expected u16"},
        {R"({"background":{"kind":"image"}})", "unknown variant `image`, expected one of `color`, `gradient`, `media`"},
        {R"({"background":"red"})", "invalid type: string \"red\", expected internally tagged enum BackgroundOverride"},
        {R"(null)", "invalid type: null, expected struct ItemOverrides"},
    };
    for (const auto& c : override_cases) {
        auto read = item_overrides_from_text(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error(), c.message) << c.text;
    }

    // Overrides may be missing from a record, as tested above, but if the member is there it has
    // to be an object.
    EXPECT_EQ(item_record_from_text(R"({"uid":"a","payload":{"kind":"blank"},"overrides":null})").error(),
              "invalid type: null, expected struct ItemOverrides");
    EXPECT_EQ(item_record_from_text(R"({"payload":{"kind":"blank"}})").error(), "missing field `uid`");
    EXPECT_EQ(item_record_from_text(R"({"uid":"a"})").error(), "missing field `payload`");
    // The tag is checked before the kind's members, wherever it stands.
    EXPECT_EQ(item_payload_from_text(R"({"songId":"x","kind":"Song"})").error().substr(0, 23), "unknown variant `Song`,");
}

TEST(ServiceItemsJson, OutsideDocumentsAreBounded) {
    // 200 levels of brackets, closed properly, so depth is the one thing that can stop the parser
    // before it looks at the type.
    std::string deep(200, '[');
    deep += std::string(200, ']');
    EXPECT_EQ(item_payload_from_text(deep).error(), "recursion limit exceeded");
    // The text is valid JSON of a known kind, just over 17 MiB long, so its size is the sole
    // reason to refuse it. The message is compared by its beginning alone.
    std::string big = R"({"kind":"header","title":")" + std::string(17 * 1024 * 1024, 'a') + "\"}";
    EXPECT_TRUE(item_payload_from_text(big).error().starts_with("document too large"));
}

TEST(ServiceItemRecords, KindNameAndReference) {
    struct Case {
        ItemPayload payload;
        std::string_view kind;
        // The id of the song or medium that the item points to, if there is one.
        std::optional<std::int64_t> ref;
    } cases[] = {
        {{SongItem{4}}, "song", 4},
        {{ScriptureItem{}}, "scripture", std::nullopt},
        {{ImageItem{5}}, "image", 5},
        {{VideoItem{6}}, "video", 6},
        {{TextItem{}}, "text", std::nullopt},
        {{CountdownItem{}}, "countdown", std::nullopt},
        {{LogoItem{}}, "logo", std::nullopt},
        {{BlankItem{}}, "blank", std::nullopt},
        {{HeaderItem{}}, "header", std::nullopt},
        {{AnnouncementItem{"a", "", 12, AnnouncementLayout::TextOnly}}, "announcement", 12},
        {{AnnouncementItem{"a", "", std::nullopt, AnnouncementLayout::TextOnly}}, "announcement", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.payload.kind_name(), c.kind);
        EXPECT_EQ(c.payload.ref_id(), c.ref) << c.kind;
    }
}

}  // namespace
}  // namespace orlenta::service_items
