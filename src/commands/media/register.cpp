/*
 * Enters the media handlers in the command table under the names callers use. The handlers already
 * have the signature the table takes, so no wrapper is needed.
 */
#include "commands/media/media_commands.hpp"

namespace orlenta::commands::media {

void register_commands(CommandTable& table) {
    table.add("list_media", Runs::Main, list_media);
    table.add("list_media_tags", Runs::Main, list_media_tags);
    table.add("list_media_folders", Runs::Main, list_media_folders);
    // Import is the one media command entered as Runs::Task; it walks a list of files and reports
    // progress as it goes.
    table.add("import_media", Runs::Task, import_media);
    table.add("update_media", Runs::Main, update_media);
    table.add("media_usage", Runs::Main, media_usage);
    table.add("delete_media", Runs::Main, delete_media);
    table.add("create_media_folder", Runs::Main, create_media_folder);
    table.add("rename_media_folder", Runs::Main, rename_media_folder);
    table.add("delete_media_folder", Runs::Main, delete_media_folder);
}

}  // namespace orlenta::commands::media
