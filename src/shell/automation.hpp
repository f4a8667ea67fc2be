#pragma once
// Commands that exist only under --automation, for the end-to-end tests.
#include "core/dispatcher.hpp"

namespace orlenta::shell {

// `automation_channel_probe` {count, onEvent}: sends {"n": 0…count-1} over the channel from a
// task, then answers count.
// `automation_file_chooser` {}: the file chooser on screen as {open, folder, entry, chosen,
// acceptable, focus}, read on the main thread; {open: false} when none is shown.
void add_automation_commands(CommandTable& table);

}  // namespace orlenta::shell
