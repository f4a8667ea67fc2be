#pragma once
#include <memory>

#include "core/dispatcher.hpp"
#include "services/updater/updater.hpp"

namespace orlenta::commands::updater {

// The updater's host operations, over the build's configured endpoint and key.
void register_commands(CommandTable& table);
// The same operations over a given host (tests give their own fetcher and installer).
void register_commands(CommandTable& table, std::shared_ptr<orlenta::updater::UpdaterHost> host);
// Under --automation only: when ORLENTA_TEST_UPDATE_ENDPOINT, ORLENTA_TEST_UPDATE_PUBKEY and
// ORLENTA_TEST_UPDATE_CA are all set, the operations talk to that test server, trust that
// certificate authority and verify with that key instead of the build's. Checks stay on.
void register_test_server(CommandTable& table);

}  // namespace orlenta::commands::updater
