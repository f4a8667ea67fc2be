/*
 * Brings stored data up to the current schema: it rebuilds the song index and turns services kept
 * as one JSON text into item rows. A service without a uuid counts as not yet migrated. Each one
 * gets its uuid and date, then every element of its array becomes a song item or, failing that, a
 * text item.
 */
#include "db/data_migrations.hpp"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "base/uuid.hpp"
#include "db/service_repo.hpp"
#include "db/song_repo.hpp"
#include "domain/service_items_strict_json.hpp"

namespace orlenta::db {
namespace {

using service_items::ItemRecord;

struct LegacyService {
    std::int64_t id;
    std::string data;
};

// "song-" then an optional sign and decimal digits that fit a signed 64-bit integer.
std::optional<std::int64_t> legacy_song_number(const Json& element) {
    auto id = element.find("id");
    if (id == element.end() || !id->is_string()) return std::nullopt;
    std::string_view text = id->get_ref<const std::string&>();
    if (!text.starts_with("song-")) return std::nullopt;
    text.remove_prefix(5);
    // from_chars takes a minus sign but no plus sign.
    bool signed_text = text.starts_with('+') || text.starts_with('-');
    auto digits = signed_text ? text.substr(1) : text;
    // Checked without the sign, so "song-", "song-+" and "song-+-5" are refused here.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // "song-+12" gives 12 and "song--3" gives -3, the minus staying in the text for from_chars.
    if (text.starts_with('+')) text = digits;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for 64 bits ends here as no song number, and the element becomes a text
    // item.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<service_items::TextSlide> legacy_slides(const Json& element) {
    std::vector<service_items::TextSlide> slides;
    auto found = element.find("slides");
    if (found == element.end() || !found->is_array()) return slides;
    for (const auto& entry : *found) {
        service_items::TextSlide slide;
        auto lines = entry.is_object() ? entry.find("lines") : entry.end();
        if (entry.is_object() && lines != entry.end() && lines->is_array()) {
            for (const auto& line : *lines) {
                if (line.is_string()) slide.lines.push_back(line.get<std::string>());
            }
        }
        // Added even when the entry is no object or has no lines, so the slides keep their number
        // and order.
        slides.push_back(std::move(slide));
    }
    return slides;
}

// A song item when the element names a song that exists, else a text item with its title and slides.
ItemRecord legacy_item(const Json& element, Statement& song_exists) {
    static const Json no_members = Json::object();
    // An element that is no object is read as an empty one and ends up as a text item titled "Sin
    // título" without slides.
    const Json& object = element.is_object() ? element : no_members;
    ItemRecord item;
    item.uid = new_uuid_v4();
    if (auto song = legacy_song_number(object)) {
        song_exists.reset();
        song_exists.bind(1, *song);
        auto found = song_exists.step();
        // A failed lookup is treated like a missing song: the element falls through to the text
        // item and the migration goes on.
        if (found && *found) {
            item.payload.value = service_items::SongItem{*song};
            return item;
        }
    }
    auto title = object.find("title");
    service_items::TextItem text;
    text.title = title != object.end() && title->is_string() ? title->get<std::string>() : "Sin título";
    text.slides = legacy_slides(object);
    item.payload.value = std::move(text);
    return item;
}

StoreResult<std::vector<LegacyService>> legacy_services(Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.prepare("SELECT id, data FROM services WHERE uuid IS NULL"));
    // The rows are collected before any update, since setting uuid changes which rows this select
    // matches.
    std::vector<LegacyService> out;
    while (ORLENTA_TRY(stmt.step())) out.push_back({stmt.int64(0), stmt.text(1)});
    return out;
}

}  // namespace

DbResult<void> reindex_all_songs(Connection& conn) { return song_repo::reindex_all(conn); }

StoreResult<void> migrate_legacy_services(Connection& conn) {
    auto services = ORLENTA_TRY(legacy_services(conn));
    auto stamp = ORLENTA_TRY(
        conn.prepare("UPDATE services SET uuid = ?2, service_date = date(created_at, 'unixepoch') WHERE id = ?1"));
    auto song_exists = ORLENTA_TRY(conn.prepare("SELECT 1 FROM songs WHERE id = ?1"));
    for (const auto& service : services) {
        stamp.reset();
        // Stamped before the data is parsed, so a service with unreadable data also gets its uuid
        // and is not picked up again.
        stamp.bind(1, service.id).bind(2, new_uuid_v4());
        ORLENTA_TRY(stamp.run());
        // Data that does not read as an array leaves the service without items; it is not an error.
        auto data = service_items::strict_json::parse_document(service.data, service_items::strict_json::Duplicates::KeepLast);
        if (!data || !data->is_array()) continue;
        std::vector<ItemRecord> items;
        items.reserve(data->size());
        // Items are built in array order, one per element, with none dropped.
        for (const auto& element : *data) items.push_back(legacy_item(element, song_exists));
        ORLENTA_TRY(service_repo::insert_items(conn, service.id, items));
    }
    return {};
}

}  // namespace orlenta::db
