#include "shell/automation.hpp"

namespace orlenta::shell {

void add_automation_commands(CommandTable& table) {
    table.add("automation_channel_probe", Runs::Task, [](Call& call) -> CallResult {
        ORLENTA_ARG(count, call.index("count"));
        ORLENTA_ARG(channel, call.channel("onEvent"));
        for (std::uint64_t n = 0; n < count; ++n) channel->send(compact(Json{{"n", n}}));
        return Json(count);
    });
}

}  // namespace orlenta::shell
