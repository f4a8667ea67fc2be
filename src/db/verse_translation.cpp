/*
 * Answers from memory which translation a verse belongs to and which ids a translation spans.
 * install gives each connection one TranslationMap shared by both SQL functions, and refresh
 * rebuilds it when the database has changed. verse_in_translation refreshes when it has no stored
 * Target and then compares row by row; verse_id_bound refreshes on each call. Id ranges of
 * different translations may overlap, so the bounds narrow a scan while verse_in_translation gives
 * the exact answer.
 */
#include "db/verse_translation.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace orlenta::verse_translation {
namespace {

// Caps the vector, which has a slot for each id up to the largest one: at eight bytes a slot,
// about 800 MB at this limit.
constexpr std::int64_t kMaxMappedId = 100'000'000;

struct TranslationMap {
    std::int64_t data_version = -1;
    std::int64_t total_changes = -1;
    std::vector<std::int64_t> translation_of;  // by verse id; 0 for no verse
    // Negative ids are kept here too.
    std::unordered_map<std::int64_t, std::int64_t> far_ids;  // verse ids too large for the vector
    std::unordered_map<std::string, std::int64_t> id_of_code;
    std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> id_range;  // first and last verse id
};

// The translation id a statement compares with; 0 when the code is unknown.
struct Target {
    std::int64_t id = 0;
};

std::int64_t data_version(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// Calls on_row for each row and returns true when the query ran to its end. After false, on_row
// may already have seen some rows, so the caller must discard what it collected.
bool read_all(sqlite3* db, const char* sql, auto&& on_row) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) on_row(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

bool refresh(sqlite3* db, TranslationMap& map) {
    auto version = data_version(db);
    auto changes = sqlite3_total_changes64(db);
    // data_version shows commits by other connections and total_changes the rows changed by this
    // one, so both must match.
    if (version >= 0 && version == map.data_version && changes == map.total_changes) return true;
    map = TranslationMap{};
    bool ok = read_all(db, "SELECT id, translation_id FROM bible_verses", [&](sqlite3_stmt* stmt) {
        std::int64_t id = sqlite3_column_int64(stmt, 0);
        // The first verse of a translation starts the range as (id, id) and later ones widen it,
        // in whatever order they arrive. Ids 12, 10 and 11 give (12, 12), (10, 12) and (10, 12).
        auto [range, added] = map.id_range.try_emplace(sqlite3_column_int64(stmt, 1), id, id);
        if (!added) range->second = {std::min(range->second.first, id), std::max(range->second.second, id)};
        if (id < 0 || id > kMaxMappedId) {
            map.far_ids.emplace(id, sqlite3_column_int64(stmt, 1));
            return;
        }
        // Slots skipped by the resize are 0, meaning no verse.
        if (static_cast<std::size_t>(id) >= map.translation_of.size()) map.translation_of.resize(static_cast<std::size_t>(id) + 1, 0);
        map.translation_of[static_cast<std::size_t>(id)] = sqlite3_column_int64(stmt, 1);
    });
    ok = ok && read_all(db, "SELECT code, id FROM bible_translations", [&](sqlite3_stmt* stmt) {
        auto* code = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (code) map.id_of_code.emplace(code, sqlite3_column_int64(stmt, 1));
    });
    if (!ok) {
        // A half-read map would deny verses that exist, so it is emptied; its data_version of -1
        // makes the next call read again.
        map = TranslationMap{};
        return false;
    }
    map.data_version = version;
    map.total_changes = changes;
    return true;
}

std::int64_t translation_of(const TranslationMap& map, std::int64_t rowid) {
    if (rowid >= 0 && static_cast<std::size_t>(rowid) < map.translation_of.size())
        return map.translation_of[static_cast<std::size_t>(rowid)];
    // Reached for ids outside the vector, which includes ordinary ids with no verse; those give 0.
    auto it = map.far_ids.find(rowid);
    return it == map.far_ids.end() ? 0 : it->second;
}

void verse_in_translation(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* map = static_cast<TranslationMap*>(sqlite3_user_data(ctx));
    // Resolved once per statement: the code is a bound parameter, so its auxiliary data stays.
    auto* target = static_cast<Target*>(sqlite3_get_auxdata(ctx, 1));
    std::int64_t id = target ? target->id : 0;
    if (!target) {
        if (!refresh(sqlite3_context_db_handle(ctx), *map)) {
            sqlite3_result_error(ctx, "verse_in_translation: the verse list could not be read", -1);
            return;
        }
        auto owned = std::make_unique<Target>();
        auto* code = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        // An unknown code still stores a Target, with id 0, so later rows do not look it up again.
        if (auto it = map->id_of_code.find(code ? code : ""); it != map->id_of_code.end()) owned->id = it->second;
        // Copied out before the Target is handed over, because SQLite may free auxiliary data as
        // soon as it is set.
        id = owned->id;
        sqlite3_set_auxdata(ctx, 1, owned.release(), [](void* p) { delete static_cast<Target*>(p); });
    }
    // Without the id != 0 test, an unknown code and a missing verse, both 0, would count as a
    // match.
    sqlite3_result_int(ctx, id != 0 && translation_of(*map, sqlite3_value_int64(argv[0])) == id);
}

// verse_id_bound(code, 0) and verse_id_bound(code, 1): the first and the last verse id of the
// translation, so that the full-text scan skips the other translations' ids. An unknown code
// gives the empty range 1 to 0.
void verse_id_bound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* map = static_cast<TranslationMap*>(sqlite3_user_data(ctx));
    if (!refresh(sqlite3_context_db_handle(ctx), *map)) {
        sqlite3_result_error(ctx, "verse_id_bound: the verse list could not be read", -1);
        return;
    }
    bool last = sqlite3_value_int64(argv[1]) != 0;
    auto* code = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    auto id = map->id_of_code.find(code ? code : "");
    // A known code whose translation has no verses has no range either and ends up with the same 1
    // to 0 as an unknown code.
    auto range = id == map->id_of_code.end() ? map->id_range.end() : map->id_range.find(id->second);
    if (range == map->id_range.end()) sqlite3_result_int64(ctx, last ? 0 : 1);
    else sqlite3_result_int64(ctx, last ? range->second.second : range->second.first);
}

int install(sqlite3* db, char**, const sqlite3_api_routines*) {
    auto* map = new TranslationMap;
    sqlite3_create_function_v2(db, "verse_in_translation", 2, SQLITE_UTF8, map, verse_in_translation, nullptr, nullptr,
                               [](void* p) { delete static_cast<TranslationMap*>(p); });
    // Both functions use the same map, but the destructor is registered with the first alone;
    // registering it here as well would free the map twice.
    sqlite3_create_function_v2(db, "verse_id_bound", 2, SQLITE_UTF8, map, verse_id_bound, nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

}  // namespace

void register_for_new_connections() {
    // Repeated calls register install once.
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install)); });
}

}  // namespace orlenta::verse_translation
