/*
 * Runs the header check and the item check over tables of inputs and compares the exact Spanish
 * message, with an empty string standing for a pass. Header rows give a name and a date directly,
 * while item rows are built by the helper functions so that they show little more than the value
 * under test. Where a row breaks two rules at once, the expected message fixes which one is
 * reported first.
 */
#include <gtest/gtest.h>

#include "domain/service_items_json.hpp"
#include "domain/service_items_validation.hpp"

namespace orlenta::service_items {
namespace {

// A result that converts to true has no error to read, so a pass becomes the empty string and both
// outcomes fit in one table column.
std::string message_of(const CheckResult& result) {
    if (result) return {};
    return result.error();
}

// The name is checked before the date: a no-break space as name with "nope" as date expects the
// name message. The date may be absent, but an empty one is refused. Days are held to 1 to 31
// whatever the month, so 2024-02-30 passes, and years run from 1900 to 2200.
TEST(ServiceValidation, HeaderChecksInOrder) {
    const std::string bad_date = "La fecha debe tener el formato AAAA-MM-DD";
    struct Case {
        std::string name;
        std::optional<std::string> date;
        std::string message;
    } cases[] = {
        {" \t ", std::nullopt, "El servicio necesita un nombre"},
        {"\u00a0", "nope", "El servicio necesita un nombre"},
        {"  Culto  ", std::nullopt, ""},
        {"Culto", "2024-02-30", ""},
        {"Culto", "1900-01-01", ""},
        {"Culto", "2200-12-31", ""},
        {"Culto", "2024-2-5", bad_date},
        {"Culto", "24-02-05", bad_date},
        {"Culto", "2024/02/05", bad_date},
        {"Culto", "2024-02-05-01", bad_date},
        {"Culto", "", bad_date},
        {"Culto", " 2024-02-05", bad_date},
        {"Culto", "1899-12-31", bad_date},
        {"Culto", "2201-01-01", bad_date},
        {"Culto", "2024-00-10", bad_date},
        {"Culto", "2024-13-01", bad_date},
        {"Culto", "2024-01-00", bad_date},
        {"Culto", "2024-01-32", bad_date},
        {"Culto", "2024-0a-01", bad_date},
    };
    for (const auto& c : cases) {
        ServiceInput input{c.name, c.date, std::nullopt, std::nullopt};
        // An absent date prints as "-" on failure, which tells it apart from the row with an empty
        // date.
        EXPECT_EQ(message_of(validate_service_input(input)), c.message) << c.name << " " << c.date.value_or("-");
    }
}

ItemRecord item(std::string uid, const std::string& payload_json) {
    auto payload = item_payload_from_text(payload_json);
    EXPECT_TRUE(payload) << payload_json;
    return ItemRecord{std::move(uid), *payload, {}};
}

ItemRecord countdown_at(std::string time) {
    return ItemRecord{"c", {CountdownItem{"t", "", CountdownAt{std::move(time)}}}, {}};
}
ItemRecord countdown_minutes(std::uint16_t minutes) {
    return ItemRecord{"c", {CountdownItem{"t", "", CountdownDuration{minutes}}}, {}};
}
ItemRecord announcement(std::string title, std::string body, AnnouncementLayout layout,
                        std::optional<std::int64_t> media = std::nullopt) {
    // Media comes before layout here, the reverse of the parameters, where it stands last so that
    // it can default to none.
    return ItemRecord{"n", {AnnouncementItem{std::move(title), std::move(body), media, layout}}, {}};
}
ItemRecord scripture(std::uint8_t book) {
    return ItemRecord{"s", {ScriptureItem{"R", std::nullopt, book, {}, SliceVerses{1}}}, {}};
}

// The first faulty item decides the message: a blank, book 0 and a countdown of 0 minutes give the
// book message. Within an item the identifier comes before the payload, so a repeated "a" hides
// its bad countdown. Identifiers are compared untrimmed, so " a" and "a" differ, yet one made of
// whitespace counts as empty. An announcement's length is checked before its missing image.
TEST(ServiceValidation, ItemMessagesInOrder) {
    const std::string bad_minutes = "La cuenta regresiva debe durar entre 1 y 1440 minutos";
    const std::string too_long = "El anuncio es demasiado largo (título hasta 200 caracteres, texto hasta 2000)";
    const std::string needs_text = "El anuncio necesita un título o un texto";
    const std::string needs_image = "Esa composición de anuncio necesita una imagen";
    auto blank = [](std::string uid) { return ItemRecord{std::move(uid), {BlankItem{}}, {}}; };
    auto time_message = [](std::string t) { return "Hora de cuenta regresiva no válida: «" + t + "» (usa HH:MM)"; };
    // title200 ends up with 33 x 6 + 2 = 200 code points in 33 x 7 + 2 = 233 bytes, so its pass
    // shows that the title limit counts code points, not bytes. title201 is one code point over.
    std::string title200, title201, body2000(2000, 'b'), body2001(2001, 'b');
    for (int i = 0; i < 33; ++i) title200 += "título";  // 6 code points each, 7 bytes
    title200 += "ab";
    for (int i = 0; i < 33; ++i) title201 += "título";
    title201 += "abc";
    struct Case {
        std::vector<ItemRecord> items;
        std::string message;
    } cases[] = {
        {{}, ""},
        {{blank("a"), blank("a")}, "Identificador de ítem repetido o vacío: «a»"},
        {{blank(" a"), blank("a")}, ""},
        {{blank("")}, "Identificador de ítem repetido o vacío: «»"},
        {{blank(" \u3000")}, "Identificador de ítem repetido o vacío: « \u3000»"},
        {{blank("a"), ItemRecord{"a", {CountdownItem{"t", "", CountdownDuration{0}}}, {}}},
         "Identificador de ítem repetido o vacío: «a»"},
        {{scripture(0)}, "Libro bíblico no válido"},
        {{scripture(67)}, "Libro bíblico no válido"},
        {{scripture(1)}, ""},
        {{scripture(66)}, ""},
        {{countdown_at("00:00")}, ""},
        {{countdown_at("23:59")}, ""},
        {{countdown_at("24:00")}, time_message("24:00")},
        {{countdown_at("12:60")}, time_message("12:60")},
        {{countdown_at("7:30")}, time_message("7:30")},
        {{countdown_at("07:5")}, time_message("07:5")},
        {{countdown_at("12:30:00")}, time_message("12:30:00")},
        {{countdown_at("1230")}, time_message("1230")},
        {{countdown_minutes(0)}, bad_minutes},
        {{countdown_minutes(1441)}, bad_minutes},
        {{countdown_minutes(65535)}, bad_minutes},
        {{countdown_minutes(1)}, ""},
        {{countdown_minutes(1440)}, ""},
        {{announcement("   ", "", AnnouncementLayout::TextOnly)}, needs_text},
        {{announcement(title200, "x", AnnouncementLayout::TextOnly)}, ""},
        {{announcement(title201, "x", AnnouncementLayout::TextOnly)}, too_long},
        {{announcement("t", body2000, AnnouncementLayout::TextOnly)}, ""},
        {{announcement("t", body2001, AnnouncementLayout::TextOnly)}, too_long},
        {{announcement("t", "", AnnouncementLayout::ImageLeft)}, needs_image},
        {{announcement(title201, "", AnnouncementLayout::ImageLeft)}, too_long},
        {{announcement("t", "", AnnouncementLayout::ImageBackground, 4)}, ""},
        {{item("x", R"({"kind":"song","songId":-3})"), item("y", R"({"kind":"text","title":"","slides":[]})")}, ""},
        {{blank("a"), scripture(0), countdown_minutes(0)}, "Libro bíblico no válido"},
    };
    // Rows have no label, so a failure prints the index, counted from 0 at the empty list.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(message_of(validate_items(cases[i].items)), cases[i].message) << "case " << i;
}

}  // namespace
}  // namespace orlenta::service_items
