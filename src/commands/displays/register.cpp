/*
 * Adds the four display commands to the table, each as a small lambda that reads its argument and
 * turns the display layer's result into a reply with to_result. The alias `shown` reaches
 * orlenta::displays, since a plain `displays::` in here would find this command namespace.
 */
#include "commands/displays/register.hpp"

#include "displays/monitors.hpp"
#include "displays/output_windows.hpp"

namespace orlenta::commands::displays {

namespace shown = orlenta::displays;

void register_commands(CommandTable& table) {
    table.add("list_displays", Runs::Main, [](Call& c) -> CallResult { return to_result(shown::list_displays(c.app())); });
    table.add("open_output", Runs::Task, [](Call& c) -> CallResult {
        ORLENTA_ARG(index, c.index("monitorIndex"));
        return to_result(shown::open_output(c.app(), index));
    });
    table.add("close_output", Runs::Main, [](Call& c) -> CallResult {
        ORLENTA_ARG(index, c.index("monitorIndex"));
        return to_result(shown::close_output(c.app(), index));
    });
    table.add("identify_display", Runs::Task, [](Call& c) -> CallResult {
        ORLENTA_ARG(index, c.index("monitorIndex"));
        // Takes the app handle, where the other three handlers pass the app itself.
        return to_result(shown::identify_display(c.app_handle(), index));
    });
}

}  // namespace orlenta::commands::displays
