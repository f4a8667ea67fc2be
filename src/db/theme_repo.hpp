#pragma once
// The themes table: listing, loading, creating, changing and deleting themes, and the rule that
// names the default theme. Every function runs on a connection its caller has locked.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.hpp"
#include "domain/theme.hpp"

namespace orlenta::db::theme_repo {

struct ThemeRow {
    std::int64_t id = 0;
    std::string uuid;
    std::string name;
    bool builtin = false;
    themes::Theme theme;
    std::int64_t updated_at = 0;
    // Set when the stored document does not read: the reader's text; `theme` is then meaningless.
    std::optional<std::string> unreadable;
};

struct ThemeList {
    std::vector<ThemeRow> themes;
    std::string default_uuid;
};

// Built-ins first, then by name without ASCII case. A row whose document does not read is listed
// flagged `unreadable`, so one damaged row hides no other theme and can still be seen and deleted.
StoreResult<ThemeList> list_themes(Connection& conn);

// "El tema no existe" when no row has the id; a document that does not read is a Json error.
StoreResult<ThemeRow> get_theme(Connection& conn, std::int64_t id);

// Checks the trimmed name and the theme, then stores a new user theme with a fresh uuid.
StoreResult<ThemeRow> insert_theme(Connection& conn, std::string_view name, const themes::Theme& theme);

// Replaces a user theme's name and document; built-ins cannot be edited.
StoreResult<ThemeRow> update_theme(Connection& conn, std::int64_t id, std::string_view name,
                                   const themes::Theme& theme);

// Removes a user theme, the default setting that names it and the services' references to it,
// all or nothing. The stored document is not read, so a damaged row can still be deleted.
StoreResult<void> delete_theme(Connection& conn, std::int64_t id);

// Stores the uuid of an existing theme as the default.
StoreResult<void> set_default_theme(Connection& conn, const std::string& uuid);

// The chosen default when it still names a theme, else "builtin-classic".
DbResult<std::string> default_theme_uuid(Connection& conn);

}  // namespace orlenta::db::theme_repo
