#pragma once
// The rows every library starts with that are not part of a schema step: the built-in themes,
// written from their one definition in the theme domain.
#include <array>
#include <string>

#include "db/sqlite.hpp"

namespace orlenta::db {

struct BuiltinTheme {
    const char* uuid;
    const char* name;
    std::string data;  // the theme document as compact JSON
};

// The three built-in themes, in seeding order.
const std::array<BuiltinTheme, 3>& builtin_themes();

// Inserts each built-in theme unless a row already holds its uuid; the first failure ends it.
DbResult<void> seed_builtin_themes(Connection& conn);

}  // namespace orlenta::db
