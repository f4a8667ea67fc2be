#include "commands/registry.hpp"

#include "commands/about/register.hpp"
#include "commands/updater/register.hpp"

namespace orlenta::commands {

CommandTable build_command_table() {
    CommandTable table;
    about::register_commands(table);
    updater::register_commands(table);
    return table;
}

}  // namespace orlenta::commands
