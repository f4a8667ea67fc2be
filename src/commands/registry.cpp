#include "commands/registry.hpp"

namespace orlenta::commands {

CommandTable build_command_table() {
    CommandTable table;
    return table;
}

}  // namespace orlenta::commands
