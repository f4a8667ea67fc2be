/*
 * Builds the command table by handing one empty table to each domain's register function in turn
 * and returning it filled. A domain that is not called here has no commands in the table.
 */
#include "commands/registry.hpp"

#include "commands/about/register.hpp"
#include "commands/bibles/bible_commands.hpp"
#include "commands/church/church_commands.hpp"
#include "commands/displays/register.hpp"
#include "commands/media/media_commands.hpp"
#include "commands/overlays/overlay_commands.hpp"
#include "commands/services/register.hpp"
#include "commands/songs/song_commands.hpp"
#include "commands/system/system_commands.hpp"
#include "commands/themes/theme_commands.hpp"
#include "commands/updater/register.hpp"

namespace orlenta::commands {

CommandTable build_command_table() {
    CommandTable table;
    system::register_commands(table);
    songs::register_commands(table);
    services::register_commands(table);
    // Inside orlenta::commands the name `media::` finds the command namespace before
    // orlenta::media; the same holds for church and overlays below.
    media::register_commands(table);
    themes::register_commands(table);
    church::register_commands(table);
    overlays::register_commands(table);
    bibles::register_commands(table);
    about::register_commands(table);
    displays::register_commands(table);
    updater::register_commands(table);
    return table;
}

}  // namespace orlenta::commands
