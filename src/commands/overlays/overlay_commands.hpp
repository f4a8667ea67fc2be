#pragma once
// The alert and lower-third commands. Their checks run once the connection's lock is held, so a
// library that is not open yet answers that first, whatever the input.
#include "core/dispatcher.hpp"
#include "domain/overlays.hpp"

namespace orlenta::commands::overlays {

CallResult list_alert_templates(Call& call);
CallResult add_alert_template(Call& call);
CallResult delete_alert_template(Call& call);
CallResult record_alert(Call& call);
CallResult list_alert_history(Call& call);
CallResult clear_alert_history(Call& call);

CallResult list_lower_thirds(Call& call);
CallResult add_lower_third(Call& call);
CallResult delete_lower_third(Call& call);

void register_commands(CommandTable& table);

}  // namespace orlenta::commands::overlays

namespace orlenta {

template <>
struct RecordReader<overlays::AlertRecord> {
    static overlays::AlertRecord read(const Json& json) { return overlays::read_alert_record(json); }
};

template <>
struct RecordReader<overlays::LowerThirdInput> {
    static overlays::LowerThirdInput read(const Json& json) { return overlays::read_lower_third_input(json); }
};

}  // namespace orlenta
