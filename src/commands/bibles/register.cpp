/*
 * Ties the names of the Bible commands to their handlers and states for each how it runs.
 */
#include "commands/bibles/bible_commands.hpp"

namespace orlenta::commands::bibles {

void register_commands(CommandTable& table) {
    table.add("list_bible_translations", Runs::Main, list_bible_translations);
    table.add("delete_bible_translation", Runs::Main, delete_bible_translation);
    table.add("list_bible_books", Runs::Main, list_bible_books);
    table.add("get_bible_verses", Runs::Main, get_bible_verses);
    table.add("bible_search", Runs::Main, bible_search);
    table.add("build_scripture", Runs::Main, build_scripture);
    // The two commands that take a file path are registered as Runs::Task; the others are
    // Runs::Main.
    table.add("detect_bible_import", Runs::Task, detect_bible_import);
    table.add("import_bible", Runs::Task, import_bible);
}

}  // namespace orlenta::commands::bibles
