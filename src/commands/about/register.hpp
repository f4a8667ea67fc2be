#pragma once
#include "lib/dispatcher.hpp"

namespace orlenta::commands::about {

void register_commands(CommandTable& table);

}  // namespace orlenta::commands::about
