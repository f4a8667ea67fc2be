#pragma once
// Alert templates, alert history and lower-third presets. Callers hold the connection's lock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/overlays.hpp"

namespace orlenta::db::alert_repo {

DbResult<std::vector<overlays::AlertTemplate>> list_templates(Connection& conn);
// The stored template equal to `text` without regard to letter case, else a new one.
DbResult<overlays::AlertTemplate> add_template(Connection& conn, const std::string& text);
DbResult<void> delete_template(Connection& conn, std::int64_t id);
// Inserts the alert and trims the history to its newest rows, both or neither.
DbResult<void> record_alert(Connection& conn, const overlays::AlertRecord& alert);
// Newest first: 30 rows without a limit, never more than 200.
DbResult<std::vector<overlays::AlertHistoryEntry>> list_history(Connection& conn, std::optional<std::uint32_t> limit);
DbResult<void> clear_history(Connection& conn);

}  // namespace orlenta::db::alert_repo

namespace orlenta::db::lower_third_repo {

// By label without ASCII case, then by id.
DbResult<std::vector<overlays::LowerThirdPreset>> list_presets(Connection& conn);
DbResult<overlays::LowerThirdPreset> insert_preset(Connection& conn, overlays::LowerThirdPreset preset);
DbResult<void> delete_preset(Connection& conn, std::int64_t id);

}  // namespace orlenta::db::lower_third_repo
