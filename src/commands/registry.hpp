#pragma once
#include "core/dispatcher.hpp"

namespace orlenta::commands {

// The whole command table: every domain lists its own commands.
CommandTable build_command_table();

}  // namespace orlenta::commands
