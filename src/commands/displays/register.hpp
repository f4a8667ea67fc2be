/*
 * Declares the function that adds the display commands to the table.
 */
#pragma once
#include "core/dispatcher.hpp"

namespace orlenta::commands::displays {

void register_commands(CommandTable& table);

}  // namespace orlenta::commands::displays
