/*
 * Judges a service header and its item list without changing either. Items are taken in list
 * order, the uid before the payload, so an earlier item's payload fault hides a later item's
 * repeated uid. Payload checks depend on the kind held, and a kind with no branch passes. Trimming
 * serves just the tests for blank text; lengths and uids are judged as given.
 */
#include "domain/service_items_validation.hpp"

#include <string_view>
#include <unordered_set>

#include "base/unicode_text.hpp"
#include "domain/service_items_strict_json.hpp"

namespace orlenta::service_items {
namespace {

// Unicode code points, counted by the bytes that start one.
std::size_t count_code_points(std::string_view text) {
    // A UTF-8 continuation byte has the form 10xxxxxx and is skipped. For `ñ`, bytes C3 B1, C3
    // counts and B1 does not, which gives 1.
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool all_digits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Expects a short run of digits: callers check characters and length first, so four digits give at
// most 9999 and the int cannot overflow.
int number(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// "AAAA-MM-DD", years 1900 to 2200; the day is not compared with the month's length.
bool valid_date(std::string_view date) {
    // Exactly two dashes are needed. `2024-2-05` stops at the size test because its month has one
    // digit, while `2024-02-31` passes with y 2024, m 2 and d 31.
    auto first = date.find('-');
    if (first == std::string_view::npos) return false;
    auto second = date.find('-', first + 1);
    if (second == std::string_view::npos || date.find('-', second + 1) != std::string_view::npos) return false;
    auto year = date.substr(0, first);
    auto month = date.substr(first + 1, second - first - 1);
    auto day = date.substr(second + 1);
    if (year.size() != 4 || month.size() != 2 || day.size() != 2) return false;
    if (!all_digits(year) || !all_digits(month) || !all_digits(day)) return false;
    int y = number(year), m = number(month), d = number(day);
    return y >= 1900 && y <= 2200 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// "HH:MM", cut at the first colon.
bool valid_time(std::string_view time) {
    auto colon = time.find(':');
    if (colon == std::string_view::npos) return false;
    auto hours = time.substr(0, colon);
    // A second colon stays in this part, so `12:30:00` gives `30:00`, five characters, and fails.
    auto minutes = time.substr(colon + 1);
    if (hours.size() != 2 || minutes.size() != 2 || !all_digits(hours) || !all_digits(minutes)) return false;
    return number(hours) <= 23 && number(minutes) <= 59;
}

CheckResult fail(std::string message) { return std::unexpected(std::move(message)); }

CheckResult check_payload(const ItemPayload& payload) {
    if (auto* scripture = std::get_if<ScriptureItem>(&payload.value)) {
        if (scripture->book < 1 || scripture->book > 66) return fail("Libro bíblico no válido");
    } else if (auto* countdown = std::get_if<CountdownItem>(&payload.value)) {
        if (auto* at = std::get_if<CountdownAt>(&countdown->target)) {
            if (!valid_time(at->time))
                return fail("Hora de cuenta regresiva no válida: «" + at->time + "» (usa HH:MM)");
        } else {
            // std::get throws bad_variant_access for a target other than CountdownDuration, so a
            // new kind of target needs its own branch before this one.
            auto minutes = std::get<CountdownDuration>(countdown->target).minutes;
            if (minutes < 1 || minutes > 1440) return fail("La cuenta regresiva debe durar entre 1 y 1440 minutos");
        }
    } else if (auto* announcement = std::get_if<AnnouncementItem>(&payload.value)) {
        if (text::trim(announcement->title).empty() && text::trim(announcement->body).empty())
            return fail("El anuncio necesita un título o un texto");
        if (count_code_points(announcement->title) > 200 || count_code_points(announcement->body) > 2000)
            return fail("El anuncio es demasiado largo (título hasta 200 caracteres, texto hasta 2000)");
        if (announcement->layout != AnnouncementLayout::TextOnly && !announcement->media_id)
            return fail("Esa composición de anuncio necesita una imagen");
    }
    return {};
}

}  // namespace

CheckResult validate_service_input(const ServiceInput& input) {
    if (text::trim(input.name).empty()) return fail("El servicio necesita un nombre");
    // An absent date passes, but a present empty one fails because it has no dash.
    if (input.date && !valid_date(*input.date)) return fail("La fecha debe tener el formato AAAA-MM-DD");
    return {};
}

CheckResult validate_items(const std::vector<ItemRecord>& items) {
    // Holds views into the uids of `items`, valid as long as the list is not changed during the
    // loop.
    std::unordered_set<std::string_view> uids;
    uids.reserve(items.size());
    for (const auto& item : items) {
        if (text::trim(item.uid).empty() || !uids.insert(item.uid).second)
            return fail("Identificador de ítem repetido o vacío: «" + item.uid + "»");
        if (auto checked = check_payload(item.payload); !checked) return checked;
    }
    return {};
}

}  // namespace orlenta::service_items
