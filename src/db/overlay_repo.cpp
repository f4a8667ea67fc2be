/*
 * Turns alerts, alert templates and lower-third presets into rows and back, using tables created
 * by schema step 7. Recording an alert also trims the history, so those two statements share a
 * transaction; the other writes need a single statement. New ids come from the connection's last
 * inserted row, which is why they are read right after the insert.
 */
#include "db/overlay_repo.hpp"

#include <limits>

#include "base/unicode_text.hpp"

namespace orlenta::db {
namespace alert_repo {

using overlays::AlertHistoryEntry;
using overlays::AlertTemplate;

DbResult<std::vector<AlertTemplate>> list_templates(Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.cached("SELECT id, text FROM alert_templates ORDER BY id"));
    std::vector<AlertTemplate> out;
    while (ORLENTA_TRY(stmt->step())) out.push_back({stmt->int64(0), stmt->text(1)});
    return out;
}

DbResult<AlertTemplate> add_template(Connection& conn, const std::string& text) {
    auto wanted = text::lower_each(text);
    // The comparison runs here over all stored templates, since the table has no unique constraint
    // on text. A match comes back with its stored spelling.
    for (auto& stored : ORLENTA_TRY(list_templates(conn)))
        if (text::lower_each(stored.text) == wanted) return stored;
    auto stmt = ORLENTA_TRY(conn.cached("INSERT INTO alert_templates (text) VALUES (?1)"));
    stmt->bind(1, text);
    ORLENTA_TRY(stmt->run());
    return AlertTemplate{conn.last_insert_rowid(), text};
}

DbResult<void> delete_template(Connection& conn, std::int64_t id) {
    // An id that matches no row deletes nothing and is no error.
    auto stmt = ORLENTA_TRY(conn.cached("DELETE FROM alert_templates WHERE id = ?1"));
    stmt->bind(1, id);
    return stmt->run();
}

DbResult<void> record_alert(Connection& conn, const overlays::AlertRecord& alert) {
    auto tx = ORLENTA_TRY(Transaction::begin(conn));
    {
        auto stmt = ORLENTA_TRY(conn.cached(
            "INSERT INTO alert_history (message, position, mode, duration_sec) VALUES (?1, ?2, ?3, ?4)"));
        std::optional<std::int64_t> duration;
        if (alert.duration_sec) duration = *alert.duration_sec;
        stmt->bind(1, alert.message)
            .bind(2, overlays::position_text(alert.position))
            .bind(3, overlays::mode_text(alert.mode))
            .bind(4, duration);
        ORLENTA_TRY(stmt->run());
    }
    {
        // Runs after the insert, so the new alert counts towards the limit: with 200 rows kept,
        // the 201st pushes out the oldest. Since sent_at holds whole seconds, the id decides
        // between alerts of the same second.
        auto stmt = ORLENTA_TRY(conn.cached(
            "DELETE FROM alert_history WHERE id NOT IN "
            "(SELECT id FROM alert_history ORDER BY sent_at DESC, id DESC LIMIT ?1)"));
        stmt->bind(1, overlays::kKeptAlerts);
        ORLENTA_TRY(stmt->run());
    }
    return tx.commit();
}

DbResult<std::vector<AlertHistoryEntry>> list_history(Connection& conn, std::optional<std::uint32_t> limit) {
    // A limit of 500 becomes 200, and 0 gives an empty list. The unsigned limit matters because
    // SQLite reads a negative LIMIT as no limit.
    std::int64_t rows = limit ? std::min<std::int64_t>(*limit, overlays::kKeptAlerts) : overlays::kDefaultHistoryRows;
    auto stmt = ORLENTA_TRY(conn.cached(
        "SELECT id, message, position, mode, duration_sec, sent_at FROM alert_history "
        "ORDER BY sent_at DESC, id DESC LIMIT ?1"));
    stmt->bind(1, rows);
    std::vector<AlertHistoryEntry> out;
    while (ORLENTA_TRY(stmt->step())) {
        AlertHistoryEntry e;
        e.id = stmt->int64(0);
        e.message = stmt->text(1);
        // Text other than "top" reads as Bottom, and below, text other than "ticker" as Banner;
        // the table's CHECKs admit just the two known words for each.
        e.position = stmt->text(2) == "top" ? overlays::AlertPosition::Top : overlays::AlertPosition::Bottom;
        e.mode = stmt->text(3) == "ticker" ? overlays::AlertMode::Ticker : overlays::AlertMode::Banner;
        if (auto d = stmt->opt_int64(4)) {
            // The column has no range check, so a stored -1 or 4294967296 would wrap in the cast.
            // One such row fails the whole listing; NULL leaves the duration unset.
            if (*d < 0 || *d > std::numeric_limits<std::uint32_t>::max())
                return std::unexpected(SqliteError{SQLITE_RANGE, "Integral value out of range at column 4: " + std::to_string(*d)});
            e.duration_sec = static_cast<std::uint32_t>(*d);
        }
        e.sent_at = stmt->int64(5);
        out.push_back(std::move(e));
    }
    return out;
}

DbResult<void> clear_history(Connection& conn) { return conn.exec("DELETE FROM alert_history"); }

}  // namespace alert_repo

namespace lower_third_repo {

using overlays::LowerThirdPreset;

DbResult<std::vector<LowerThirdPreset>> list_presets(Connection& conn) {
    auto stmt = ORLENTA_TRY(conn.cached(
        "SELECT id, label, name, role, message_title FROM lower_third_presets ORDER BY label COLLATE NOCASE, id"));
    std::vector<LowerThirdPreset> out;
    while (ORLENTA_TRY(stmt->step()))
        out.push_back({stmt->int64(0), stmt->text(1), stmt->text(2), stmt->opt_text(3), stmt->opt_text(4)});
    return out;
}

DbResult<LowerThirdPreset> insert_preset(Connection& conn, LowerThirdPreset preset) {
    auto stmt = ORLENTA_TRY(conn.cached(
        "INSERT INTO lower_third_presets (label, name, role, message_title) VALUES (?1, ?2, ?3, ?4)"));
    // The id the caller put in the preset is not bound; the database assigns one, and it replaces
    // the caller's value below. A blank label or name fails the table's CHECK.
    stmt->bind(1, preset.label).bind(2, preset.name).bind(3, preset.role).bind(4, preset.message_title);
    ORLENTA_TRY(stmt->run());
    preset.id = conn.last_insert_rowid();
    return preset;
}

DbResult<void> delete_preset(Connection& conn, std::int64_t id) {
    auto stmt = ORLENTA_TRY(conn.cached("DELETE FROM lower_third_presets WHERE id = ?1"));
    stmt->bind(1, id);
    return stmt->run();
}

}  // namespace lower_third_repo
}  // namespace orlenta::db
