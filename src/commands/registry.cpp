#include "commands/registry.hpp"

#include "commands/about/register.hpp"
#include "commands/displays/register.hpp"
#include "commands/services/register.hpp"
#include "commands/songs/song_commands.hpp"
#include "commands/system/system_commands.hpp"
#include "commands/updater/register.hpp"

namespace orlenta::commands {

CommandTable build_command_table() {
    CommandTable table;
    system::register_commands(table);
    songs::register_commands(table);
    services::register_commands(table);
    about::register_commands(table);
    displays::register_commands(table);
    updater::register_commands(table);
    return table;
}

}  // namespace orlenta::commands
