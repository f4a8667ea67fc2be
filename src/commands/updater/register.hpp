#pragma once
#include <memory>

#include "lib/dispatcher.hpp"
#include "services/updater/updater.hpp"

namespace orlenta::commands::updater {

// The updater's host operations, over the build's configured endpoint and key.
void register_commands(CommandTable& table);
// The same operations over a given host (tests give their own fetcher and installer).
void register_commands(CommandTable& table, std::shared_ptr<orlenta::updater::UpdaterHost> host);

}  // namespace orlenta::commands::updater
