/*
 * Binds the name "open_about" to its function, passing the call's app handle and converting the
 * result.
 */
#include "commands/about/register.hpp"

#include "commands/about/open_about.hpp"

namespace orlenta::commands::about {

void register_commands(CommandTable& table) {
    table.add("open_about", Runs::Main, [](Call& c) -> CallResult { return to_result(open_about(c.app())); });
}

}  // namespace orlenta::commands::about
