/*
 * Answers the commands that list, add and delete lower-third presets. Adding checks the input and
 * inserts it in one callback on the main connection, then replies with the stored preset. Errors
 * from the check and from the database share one path out.
 */
#include "commands/overlays/overlay_commands.hpp"
#include "commands/overlays/overlay_support.hpp"
#include "db/overlay_repo.hpp"

namespace orlenta::commands::overlays {

namespace presets = db::lower_third_repo;
using orlenta::overlays::LowerThirdInput;
using orlenta::overlays::LowerThirdPreset;

CallResult list_lower_thirds(Call& call) {
    return list_reply(with_read_connection(call.state(), [](db::Connection& c) { return from_db(presets::list_presets(c)); }));
}

CallResult add_lower_third(Call& call) {
    ORLENTA_ARG(input, call.record<LowerThirdInput>("input"));
    auto added = with_main_connection(call.state(), [&](db::Connection& c) -> AppResult<LowerThirdPreset> {
        auto checked = orlenta::overlays::check_lower_third(input);
        if (!checked) return std::unexpected(refusal(checked.error()));
        // The checked input is a local of this callback and is not needed again, so it is moved
        // into the insert. The preset that comes back is what the reply shows.
        return from_db(presets::insert_preset(c, std::move(*checked)));
    });
    if (!added) return std::unexpected(CallError(std::move(added).error()));
    return orlenta::overlays::to_json(*added);
}

CallResult delete_lower_third(Call& call) {
    ORLENTA_ARG(id, call.id("id"));
    return to_result(with_main_connection(call.state(), [id](db::Connection& c) { return from_db(presets::delete_preset(c, id)); }));
}

}  // namespace orlenta::commands::overlays
