#include "commands/registry.hpp"

#include "commands/services/register.hpp"

namespace orlenta::commands {

CommandTable build_command_table() {
    CommandTable table;
    services::register_commands(table);
    return table;
}

}  // namespace orlenta::commands
