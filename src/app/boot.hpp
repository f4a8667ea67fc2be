#pragma once
// The boot command: prepares the data folder, applies a staged restore, opens the library and
// its read-only connection, lists the monitors, and reports each stage over the splash's channel.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_handle.hpp"
#include "core/dispatcher.hpp"

namespace orlenta {

struct BootMonitor {
    std::uint64_t index = 0;
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scale_factor = 1.0;
    bool is_primary = false;
};

// The shell's monitors as the ready event lists them: unnamed ones are "Pantalla <n>".
AppResult<std::vector<BootMonitor>> list_boot_monitors(AppHandle& app);
Json boot_monitor_json(const BootMonitor& monitor);

// The fixed pauses that let the splash show its last stages.
struct BootPauses {
    std::chrono::milliseconds before_ready{250};
    std::chrono::milliseconds before_windows{350};
};
void set_boot_pauses(BootPauses pauses);

// False when the channel could not take the event; every caller in boot drops that.
bool send_boot_event(Channel& channel, const Json& event);
void report_boot_progress(Channel& channel, std::uint8_t percent, std::string_view message);

// One run at a time; once a run has succeeded every later call answers at once.
AppResult<void> boot(AppHandle& app, const ChannelPtr& channel);
// Adds the "boot" command, which runs boot with its `onEvent` channel, and "take_boot_notice",
// which answers the start's notice for the operator once (null when there is none).
void register_boot_command(CommandTable& table);
bool boot_completed();
// A staged restore that could not be applied: its reason and that the previous library stays.
std::optional<std::string> take_boot_notice();

// For the shell's window-event handler: closing the splash before boot has succeeded ends the
// program with exit code 0.
void boot_splash_closed(AppHandle& app);

// Tests only: forget a successful run.
void reset_boot_for_tests();

}  // namespace orlenta
