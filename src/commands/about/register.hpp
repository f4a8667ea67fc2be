/*
 * Declares the function that adds the about command to a table.
 */
#pragma once
#include "core/dispatcher.hpp"

namespace orlenta::commands::about {

void register_commands(CommandTable& table);

}  // namespace orlenta::commands::about
