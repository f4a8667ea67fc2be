#include "commands/registry.hpp"

#include "commands/songs/song_commands.hpp"

namespace orlenta::commands {

CommandTable build_command_table() {
    CommandTable table;
    songs::register_commands(table);
    return table;
}

}  // namespace orlenta::commands
