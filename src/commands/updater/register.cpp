/*
 * Offers the updater over the command table: check, download, install and close, all working on
 * one shared host. The caller carries resource ids from step to step, giving the install both the
 * update's id and that of the downloaded bytes. Normal registration uses the compiled-in key,
 * while the test registration takes its key and certificate file from the environment.
 */
#include "commands/updater/register.hpp"

#include <cstdlib>
#include <filesystem>

#include "base/log.hpp"
#include "core/config.hpp"

namespace orlenta::commands::updater {
namespace {

using orlenta::updater::UpdaterHost;

constexpr std::chrono::milliseconds kDefaultCheckTimeout{15000};
const std::string kUserAgent = std::string("Orlenta/") + ORLENTA_VERSION;

// Tests and benchmarks point the check at a loopback address with ORLENTA_TEST_UPDATE_ENDPOINT, so
// no run of theirs reaches an outside host. The key stays the compiled-in one.
orlenta::updater::UpdaterConfig build_config() {
    orlenta::updater::UpdaterConfig compiled;
    const char* endpoint = std::getenv("ORLENTA_TEST_UPDATE_ENDPOINT");
    // An unset variable and an empty one both fall back to the configured endpoint.
    compiled.endpoints = {endpoint && *endpoint ? endpoint : config::kUpdateEndpoint};
    compiled.pubkey = config::kUpdatePublicKey;
    compiled.platform.current_version = ORLENTA_VERSION;
    return compiled;
}

}  // namespace

// Each handler holds its own shared pointer to the host, which keeps it alive as long as the
// table's handlers and lets an id from one command be found by the next.
void register_commands(CommandTable& table, std::shared_ptr<UpdaterHost> host) {
    table.add("plugin:updater|check", Runs::Task, [host](Call& c) -> CallResult {
        ORLENTA_ARG(timeout, c.opt_limit("timeout"));
        // The timeout is in milliseconds: 5000 waits up to five seconds, and a call without one
        // gets 15000.
        auto limit = timeout ? std::chrono::milliseconds(*timeout) : kDefaultCheckTimeout;
        auto found = host->check(limit);
        // The check has logged its failure already: the reply adds no second line.
        if (!found) return std::unexpected(CallError(ArgRefusal{display_app_error(found.error())}));
        return std::move(*found);
    });
    table.add("plugin:updater|download", Runs::Task, [host](Call& c) -> CallResult {
        ORLENTA_ARG(rid, c.index("rid"));
        ORLENTA_ARG(channel, c.channel("onEvent"));
        // Progress is fire and forget: a failed send never stops the download.
        auto send = [channel](const Json& message) { channel->send(compact(message)); };
        return to_result(host->download(rid, send));
    });
    table.add("plugin:updater|install", Runs::Task, [host](Call& c) -> CallResult {
        ORLENTA_ARG(update_rid, c.index("updateRid"));
        ORLENTA_ARG(bytes_rid, c.index("bytesRid"));
        auto installed = host->install(update_rid, bytes_rid);
        // A failed install returns here, so the program is relaunched only after a successful one.
        if (!installed) return to_result(std::move(installed));
        // Logged before the relaunch, which may end this process.
        log::info("orlenta::updater", "update installed; relaunching");
        c.app().relaunch();
        return Json(nullptr);
    });
    table.add("plugin:updater|close", Runs::Main, [host](Call& c) -> CallResult {
        ORLENTA_ARG(rid, c.index("rid"));
        return to_result(host->close(rid));
    });
}

void register_commands(CommandTable& table) {
    auto fetcher = std::make_shared<orlenta::updater::CurlFetcher>(kUserAgent);
    auto installer = std::make_shared<orlenta::updater::DebInstaller>();
    register_commands(table, std::make_shared<UpdaterHost>(build_config(), fetcher, installer));
}

void register_test_server(CommandTable& table) {
    const char* endpoint = std::getenv("ORLENTA_TEST_UPDATE_ENDPOINT");
    const char* pubkey = std::getenv("ORLENTA_TEST_UPDATE_PUBKEY");
    const char* ca_file = std::getenv("ORLENTA_TEST_UPDATE_CA");
    // All three variables must be set, or no updater command is registered by this function.
    if (!endpoint || !pubkey || !ca_file) return;
    // The endpoint is already taken from the environment in here; only the key is replaced
    // afterwards, and the certificate file goes to the fetcher.
    auto config = build_config();
    config.pubkey = pubkey;
    auto fetcher = std::make_shared<orlenta::updater::CurlFetcher>(kUserAgent, std::filesystem::path(ca_file));
    auto installer = std::make_shared<orlenta::updater::DebInstaller>();
    register_commands(table, std::make_shared<UpdaterHost>(std::move(config), fetcher, installer));
}

}  // namespace orlenta::commands::updater
