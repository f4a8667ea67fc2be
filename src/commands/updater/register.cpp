#include "commands/updater/register.hpp"

#include "lib/config.hpp"
#include "lib/log.hpp"

namespace orlenta::commands::updater {
namespace {

using orlenta::updater::UpdaterHost;

constexpr std::chrono::milliseconds kDefaultCheckTimeout{15000};

orlenta::updater::UpdaterConfig build_config() {
    const auto compiled = generate_context().updater;
    orlenta::updater::UpdaterConfig config;
    config.endpoints = compiled.endpoints;
    config.pubkey = compiled.pubkey;
    config.platform.current_version = ORLENTA_VERSION;
    return config;
}

}  // namespace

void register_commands(CommandTable& table, std::shared_ptr<UpdaterHost> host) {
    table.add("plugin:updater|check", Runs::Task, [host](Call& c) -> CallResult {
        ORLENTA_ARG(timeout, c.opt_limit("timeout"));
        auto limit = timeout ? std::chrono::milliseconds(*timeout) : kDefaultCheckTimeout;
        return to_result(host->check(limit));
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
        if (!installed) return to_result(std::move(installed));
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
    auto fetcher = std::make_shared<orlenta::updater::CurlFetcher>(std::string("Orlenta/") + ORLENTA_VERSION);
    auto installer = std::make_shared<orlenta::updater::DebInstaller>();
    register_commands(table, std::make_shared<UpdaterHost>(build_config(), fetcher, installer));
}

}  // namespace orlenta::commands::updater
