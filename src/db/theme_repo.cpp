/*
 * Keeps themes as JSON documents in the themes table and the chosen default as a uuid in the
 * settings. Reads pass through raw_row and parse_row, which separate fetching the columns from
 * parsing the document, so a listing can still show a row that does not parse. Inserts and updates
 * pass through checked_name first and return the row as read back from the table. The default is
 * checked against the table whenever it is read, and deletion clears references to the theme
 * before removing its row.
 */
#include "db/theme_repo.hpp"

#include "base/log.hpp"
#include "base/unicode_text.hpp"
#include "base/uuid.hpp"
#include "db/settings.hpp"
#include "domain/theme_json.hpp"

namespace orlenta::db::theme_repo {
namespace {

constexpr const char* kDefaultThemeKey = "default_theme";

// The row's columns, read from "id, uuid, name, builtin, data, updated_at".
struct RawRow {
    std::int64_t id;
    std::string uuid;
    std::string name;
    bool builtin;
    std::string data;
    std::int64_t updated_at;
};

// The indexes follow the column order of the SELECTs in list_themes and get_theme; changing one of
// these means changing all three.
RawRow raw_row(const Statement& stmt) {
    return {stmt.int64(0), stmt.text(1), stmt.text(2), stmt.int64(3) == 1, stmt.text(4), stmt.int64(5)};
}

// Leaves `raw` untouched, because list_themes still needs its columns when the document does not
// parse.
StoreResult<ThemeRow> parse_row(const RawRow& raw) {
    auto theme = themes::read_theme_json(raw.data);
    if (!theme) return std::unexpected(DbError(JsonError{theme.error()}));
    return ThemeRow{raw.id, raw.uuid, raw.name, raw.builtin, std::move(*theme), raw.updated_at, std::nullopt};
}

DbResult<bool> theme_exists(Connection& conn, const std::string& uuid) {
    auto stmt = ORLENTA_TRY(conn.cached("SELECT EXISTS(SELECT 1 FROM themes WHERE uuid = ?1)"));
    stmt->bind(1, uuid);
    // SELECT EXISTS yields one row holding 0 or 1, so the answer is in the column and not in
    // whether a row came back.
    ORLENTA_TRY(stmt->step());
    return stmt->int64(0) != 0;
}

// The name and the document as every write checks them.
StoreResult<std::string> checked_name(std::string_view name, const themes::Theme& theme) {
    // A name of spaces alone trims to nothing and is refused; otherwise the trimmed form is what
    // gets stored.
    auto trimmed = text::trim(name);
    if (trimmed.empty()) return std::unexpected(DbError::invalid("El tema necesita un nombre"));
    if (auto message = themes::validate_theme(theme)) return std::unexpected(DbError::invalid(*message));
    return std::string(trimmed);
}

struct Identity {
    std::string uuid;
    bool builtin;
};

// Fetches just what delete_theme needs to decide, without touching the data column.
StoreResult<Identity> identity(Connection& conn, std::int64_t id) {
    auto stmt = ORLENTA_TRY(conn.cached("SELECT uuid, builtin FROM themes WHERE id = ?1"));
    stmt->bind(1, id);
    if (!ORLENTA_TRY(stmt->step())) return std::unexpected(DbError::invalid("El tema no existe"));
    return Identity{stmt->text(0), stmt->int64(1) == 1};
}

}  // namespace

StoreResult<ThemeList> list_themes(Connection& conn) {
    ThemeList list;
    {
        auto stmt = ORLENTA_TRY(conn.cached(
            "SELECT id, uuid, name, builtin, data, updated_at FROM themes ORDER BY builtin DESC, name COLLATE NOCASE"));
        while (ORLENTA_TRY(stmt->step())) {
            auto raw = raw_row(*stmt);
            auto row = parse_row(raw);
            if (!row) {
                log::warn("orlenta_lib::themes",
                          "tema ilegible (id " + std::to_string(raw.id) + "): " + row.error().message);
                // The uuid and name can be moved out of `raw` because parsing has already failed
                // and the error text is held by `row`. The theme stays default-built.
                list.themes.push_back(ThemeRow{raw.id, std::move(raw.uuid), std::move(raw.name), raw.builtin, {},
                                               raw.updated_at, row.error().message});
                continue;
            }
            list.themes.push_back(std::move(*row));
        }
    }
    list.default_uuid = ORLENTA_TRY(default_theme_uuid(conn));
    return list;
}

StoreResult<ThemeRow> get_theme(Connection& conn, std::int64_t id) {
    auto stmt =
        ORLENTA_TRY(conn.cached("SELECT id, uuid, name, builtin, data, updated_at FROM themes WHERE id = ?1"));
    stmt->bind(1, id);
    if (!ORLENTA_TRY(stmt->step())) return std::unexpected(DbError::invalid("El tema no existe"));
    return parse_row(raw_row(*stmt));
}

StoreResult<ThemeRow> insert_theme(Connection& conn, std::string_view name, const themes::Theme& theme) {
    auto trimmed = ORLENTA_TRY(checked_name(name, theme));
    {
        auto stmt =
            ORLENTA_TRY(conn.cached("INSERT INTO themes (uuid, name, builtin, data) VALUES (?1, ?2, 0, ?3)"));
        // The uuid is made here and builtin is fixed at 0, so a row added this way can later be
        // edited and deleted.
        stmt->bind(1, new_uuid_v4()).bind(2, trimmed).bind(3, themes::write_theme_json(theme));
        ORLENTA_TRY(stmt->run());
    }
    // The id is that of the connection's latest insert, so no other insert may run on this
    // connection before this line.
    return get_theme(conn, conn.last_insert_rowid());
}

StoreResult<ThemeRow> update_theme(Connection& conn, std::int64_t id, std::string_view name,
                                   const themes::Theme& theme) {
    auto trimmed = ORLENTA_TRY(checked_name(name, theme));
    // Loads the whole row, so a theme whose stored document does not parse returns its Json error
    // here and is not updated.
    auto row = ORLENTA_TRY(get_theme(conn, id));
    if (row.builtin)
        return std::unexpected(
            DbError::invalid("Los temas de fábrica no se pueden editar: duplícalo para personalizarlo"));
    {
        auto stmt = ORLENTA_TRY(
            conn.cached("UPDATE themes SET name = ?2, data = ?3, updated_at = unixepoch() WHERE id = ?1"));
        stmt->bind(1, id).bind(2, trimmed).bind(3, themes::write_theme_json(theme));
        ORLENTA_TRY(stmt->run());
    }
    // Read again so that the caller gets the updated_at that the database has just set.
    return get_theme(conn, id);
}

StoreResult<void> delete_theme(Connection& conn, std::int64_t id) {
    auto found = ORLENTA_TRY(identity(conn, id));
    if (found.builtin) return std::unexpected(DbError::invalid("Los temas de fábrica no se pueden borrar"));
    auto tx = ORLENTA_TRY(Transaction::begin(conn));
    // Must run while the theme's row still exists. Once it is gone, default_theme_uuid falls back
    // to the classic uuid, the comparison fails and the setting would keep naming a deleted theme.
    if (ORLENTA_TRY(default_theme_uuid(conn)) == found.uuid) {
        auto stmt = ORLENTA_TRY(conn.cached("DELETE FROM app_settings WHERE key = ?1"));
        stmt->bind(1, kDefaultThemeKey);
        ORLENTA_TRY(stmt->run());
    }
    {
        // Services that named this theme go back to having none of their own.
        auto stmt = ORLENTA_TRY(conn.cached("UPDATE services SET default_theme = NULL WHERE default_theme = ?1"));
        stmt->bind(1, found.uuid);
        ORLENTA_TRY(stmt->run());
    }
    {
        auto stmt = ORLENTA_TRY(conn.cached("DELETE FROM themes WHERE id = ?1"));
        stmt->bind(1, id);
        ORLENTA_TRY(stmt->run());
    }
    ORLENTA_TRY(tx.commit());
    return {};
}

StoreResult<void> set_default_theme(Connection& conn, const std::string& uuid) {
    // The check keeps a mistyped or already deleted uuid out of the settings.
    if (!ORLENTA_TRY(theme_exists(conn, uuid))) return std::unexpected(DbError::invalid("El tema no existe"));
    ORLENTA_TRY(put_setting(conn, kDefaultThemeKey, uuid));
    return {};
}

DbResult<std::string> default_theme_uuid(Connection& conn) {
    auto stored = ORLENTA_TRY(get_setting(conn, kDefaultThemeKey));
    // A setting that names a missing theme is passed over but not erased. The fallback uuid is
    // returned without looking for its row.
    if (stored && ORLENTA_TRY(theme_exists(conn, *stored))) return *stored;
    return std::string(themes::kClassicThemeUuid);
}

}  // namespace orlenta::db::theme_repo
