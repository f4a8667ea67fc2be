/*
 * Drives the updater through its command table, with an in-memory fetcher and a recording
 * installer in place of network and package manager. A check reads the manifest and answers with a
 * resource id, a download takes that id and answers with the id of the verified bytes, and an
 * install needs both. Harness wires these together and keeps shared pointers to both fakes, so a
 * test can set up answers beforehand and look at requests and installed contents afterwards. The
 * last tests turn to the real DebInstaller, for its command line and for reading a package's
 * version.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/log.hpp"
#include "commands/updater/register.hpp"
#include "services/updater_signing.hpp"
#include "support/fake_app.hpp"

namespace orlenta::updater {
namespace {

using orlenta::testing::FakeApp;
using orlenta::testing::RecordingChannel;
using orlenta::testing::TempDir;

// With version 1.0.0 and the deb bundle the placeholders must expand to v=1.0.0 and k=deb, the
// address Harness serves. Any other expansion finds no route and the check fails.
constexpr const char* kEndpoint = "https://updates.test/latest.json?v={{current_version}}&k={{bundle_type}}";

class FakeFetcher : public Fetcher {
public:
    struct Body {
        long status = 200;
        std::string body;
        // When false, the started event carries no length, like a server that does not send one.
        bool announce_length = true;
    };
    // A missing address behaves like a host that cannot be resolved; an address holding an error
    // makes get_json return that error.
    std::map<std::string, std::expected<Body, std::string>> routes;
    // Every request is noted before the lookup, so failed ones count too. An empty list therefore
    // proves that nothing was asked for.
    std::vector<std::string> requested;

    std::expected<HttpResponse, std::string> get_json(const std::string& url, std::chrono::milliseconds) override {
        requested.push_back(url);
        auto it = routes.find(url);
        if (it == routes.end()) return std::unexpected("Could not resolve host");
        if (!it->second) return std::unexpected(it->second.error());
        // The status is passed on untouched, even 204 or 500, leaving its meaning to the code
        // under test.
        return HttpResponse{it->second->status, it->second->body};
    }
    std::expected<void, std::string> download(const std::string& url, const std::filesystem::path& out,
                                              std::uint64_t max_bytes, const DownloadEvents& events) override {
        requested.push_back(url);
        auto it = routes.find(url);
        if (it == routes.end() || !it->second) return std::unexpected("Could not resolve host");
        const auto& body = it->second->body;
        // The cap is checked before the started event and before the file is opened, so a refused
        // download leaves neither events nor output.
        if (body.size() > max_bytes) return std::unexpected("too large");
        events.started(it->second->announce_length ? std::optional<std::uint64_t>(body.size()) : std::nullopt);
        std::ofstream file(out, std::ios::binary);
        // Sends the body in pieces of four bytes with one progress event each. The last piece may
        // be shorter: 25 bytes give six pieces of 4 and one of 1.
        for (std::size_t at = 0; at < body.size(); at += 4) {
            auto piece = body.substr(at, 4);
            file << piece;
            events.progress(piece.size());
        }
        return {};
    }
};

class FakeInstaller : public Installer {
public:
    std::vector<std::string> installed;  // contents of the files given
    // A download is accepted only if this equals the version in the manifest, so a test that
    // announces another version and expects success has to set it.
    std::string version = "1.1.0";       // what the package's control data says
    std::expected<std::string, std::string> package_version(const std::filesystem::path&) override { return version; }
    std::expected<void, std::string> install(const std::filesystem::path& package) override {
        // The contents are copied during the call, so tests can compare them without relying on
        // the package file still being there.
        std::ifstream in(package, std::ios::binary);
        installed.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return {};
    }
};

// Member order matters: app is built from dir's path, and the constructor body needs signer,
// fetcher, installer and table ready. A new Harness starts with no routes and no open resources.
struct Harness {
    TempDir dir;
    FakeApp app{dir.path()};
    testing::SigningKey signer;
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
    CommandTable table;
    const std::string manifest_url = "https://updates.test/latest.json?v=1.0.0&k=deb";
    const std::string package = "paquete firmado de prueba";

    Harness() {
        // The public key comes from signer, so only signatures made by this same Harness's signer
        // are valid for its host.
        UpdaterConfig config{{kEndpoint}, signer.public_key(), Platform{.current_version = "1.0.0"}};
        commands::updater::register_commands(table, std::make_shared<UpdaterHost>(config, fetcher, installer));
    }
    // Publishes a manifest with a single platform entry, plus the package it points to. The
    // signature is the caller's choice, which lets tests offer a bad one, and no date is given, so
    // the check has to answer null for it.
    void serve_manifest(const std::string& version, const std::string& signature) {
        Json manifest = {{"version", version},
                         {"notes", "Notas"},
                         {"platforms", {{"linux-x86_64-deb", {{"url", "https://dl.test/o.deb"}, {"signature", signature}}}}}};
        fetcher->routes[manifest_url] = FakeFetcher::Body{200, manifest.dump()};
        fetcher->routes["https://dl.test/o.deb"] = FakeFetcher::Body{200, package};
    }
    // Only download reports through a channel, so other calls leave it null.
    orlenta::testing::CallOutcome call(const char* command, std::string args,
                                       std::shared_ptr<Channel> channel = nullptr) {
        return orlenta::testing::call(table, app, command, args, channel);
    }
};

TEST(UpdaterHost, ChecksDownloadsVerifiesAndInstalls) {
    Harness h;
    h.serve_manifest("1.1.0", h.signer.signature(h.package));
    auto check = h.call("plugin:updater|check", R"({"timeout":15000})");
    ASSERT_TRUE(check.ok) << check.text;
    auto reply = Json::parse(check.text);
    EXPECT_EQ(reply["version"], "1.1.0");
    EXPECT_EQ(reply["currentVersion"], "1.0.0");
    EXPECT_EQ(reply["body"], "Notas");
    EXPECT_TRUE(reply["date"].is_null());
    EXPECT_EQ(reply["rawJson"]["version"], "1.1.0");
    // Confirms the expanded endpoint was the first address requested.
    EXPECT_EQ(h.fetcher->requested.at(0), h.manifest_url);

    auto channel = std::make_shared<RecordingChannel>();
    auto rid = reply["rid"].get<std::uint64_t>();
    auto download = h.call("plugin:updater|download", R"({"rid":)" + std::to_string(rid) + R"(,"onEvent":{"__channel":1}})",
                           channel);
    ASSERT_TRUE(download.ok) << download.text;
    auto messages = channel->messages();
    // One started event, one progress event per piece and one finished event: (25 + 3) / 4 rounds
    // up to 7, so 9 messages in all.
    ASSERT_EQ(messages.size(), 2 + (h.package.size() + 3) / 4);
    EXPECT_EQ(messages.front(), R"({"event":"Started","data":{"contentLength":25}})");
    EXPECT_EQ(messages[1], R"({"event":"Progress","data":{"chunkLength":4}})");
    EXPECT_EQ(messages.back(), R"({"event":"Finished"})");

    // The download's reply text is the bare number of the bytes resource, so it can be pasted
    // straight into the JSON arguments.
    auto install = h.call("plugin:updater|install",
                          R"({"updateRid":)" + std::to_string(rid) + R"(,"bytesRid":)" + download.text + "}");
    ASSERT_TRUE(install.ok) << install.text;
    EXPECT_EQ(h.installer->installed, std::vector<std::string>{h.package});
    EXPECT_TRUE(h.app.relaunched);

    // Installing uses up the downloaded bytes but not the update itself: the update's id can still
    // be closed, while closing the bytes' id fails.
    EXPECT_TRUE(h.call("plugin:updater|close", R"({"rid":)" + std::to_string(rid) + "}").ok);
    EXPECT_FALSE(h.call("plugin:updater|close", R"({"rid":)" + download.text + "}").ok);
}

TEST(UpdaterHost, RefusesAPackageWhoseSignatureFails) {
    testing::SigningKey stranger;
    // The first round uses text that is no signature at all. The empty string marks the second
    // round, where it is replaced by a well-formed signature from a different key.
    for (auto signature : {std::string("bad"), std::string()}) {
        Harness h;
        if (signature.empty()) signature = stranger.signature(h.package);
        h.serve_manifest("2.0.0", signature);
        auto check = h.call("plugin:updater|check", "{}");
        // The check still succeeds, since the signature is verified against the package and that
        // arrives only with the download.
        ASSERT_TRUE(check.ok) << check.text;
        auto rid = Json::parse(check.text)["rid"].get<std::uint64_t>();
        auto channel = std::make_shared<RecordingChannel>();
        auto download = h.call("plugin:updater|download",
                               R"({"rid":)" + std::to_string(rid) + R"(,"onEvent":{"__channel":1}})", channel);
        EXPECT_FALSE(download.ok);
        // Nothing can be installed: there is no verified package.
        EXPECT_FALSE(h.call("plugin:updater|install", R"({"updateRid":)" + std::to_string(rid) + R"(,"bytesRid":2})").ok);
        EXPECT_TRUE(h.installer->installed.empty());
        EXPECT_FALSE(h.app.relaunched);
    }
}

TEST(UpdaterHost, AnswersNullOrFailsByServerAnswer) {
    struct Case {
        const char* name;
        std::expected<FakeFetcher::Body, std::string> answer;
        bool ok;
        const char* text;  // the reply, or a part of the error text
    } cases[] = {
        {"no content", FakeFetcher::Body{204, ""}, true, "null"},
        {"same version", FakeFetcher::Body{200, R"({"version":"1.0.0","url":"https://a.test/x","signature":"s"})"}, true, "null"},
        {"server error", FakeFetcher::Body{500, "{}"}, false, "500"},
        {"not json", FakeFetcher::Body{200, "<html>"}, false, "JSON"},
        {"transport", std::unexpected(std::string("Could not resolve host")), false, "Could not resolve host"},
    };
    // A new Harness per case keeps routes and resources from carrying over. The text is searched
    // for as a part of the reply, because some errors wrap it in a longer message.
    for (auto& c : cases) {
        Harness h;
        h.fetcher->routes[h.manifest_url] = c.answer;
        auto out = h.call("plugin:updater|check", "{}");
        EXPECT_EQ(out.ok, c.ok) << c.name;
        EXPECT_NE(out.text.find(c.text), std::string::npos) << c.name << ": " << out.text;
    }
}

TEST(UpdaterHost, AnOfflineCheckWritesOneLogLine) {
    // No route is added, so the check meets the fetcher's resolve error, just as it would without
    // a network.
    Harness h;
    log::set_console(false);
    ASSERT_TRUE(log::start(h.dir.path() / "logs"));
    auto out = h.call("plugin:updater|check", "{}");
    // The log is stopped before its file is read, so the line count covers everything the check
    // wrote.
    log::stop();
    log::set_console(true);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "Could not resolve host");
    std::ifstream in(h.dir.path() / "logs" / "orlenta.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[ERROR] update endpoint https://updates.test/"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("failed: Could not resolve host"), std::string::npos) << lines[0];
}

TEST(UpdaterHost, RefusesAPlainHttpEndpoint) {
    TempDir dir;
    FakeApp app(dir.path());
    auto fetcher = std::make_shared<FakeFetcher>();
    // The key is empty and the installer null because the refusal has to come before either is
    // needed.
    UpdaterConfig config{{"http://updates.test/latest.json"}, "", Platform{.current_version = "1.0.0"}};
    CommandTable table;
    commands::updater::register_commands(table, std::make_shared<UpdaterHost>(config, fetcher, nullptr));
    auto out = orlenta::testing::call(table, app, "plugin:updater|check", "{}");
    EXPECT_FALSE(out.ok);
    // The address is refused before any request goes out, not after a failed one.
    EXPECT_TRUE(fetcher->requested.empty());
}

TEST(UpdaterHost, RefusesAPackageThatIsNotTheAnnouncedNewerVersion) {
    // An older signed package offered under a higher manifest version is never installed.
    struct Case {
        const char* package;
        const char* error;  // empty when the download is accepted
    } cases[] = {
        {"0.9.0", "el paquete es de la versión 0.9.0, no de la 2.0.0 anunciada"},
        {"1.0.0", "el paquete es de la versión 1.0.0, no de la 2.0.0 anunciada"},
        {"2.0.0-rc.1", "el paquete es de la versión 2.0.0-rc.1, no de la 2.0.0 anunciada"},
        {"2.0.0-1", "el paquete es de la versión 2.0.0-1, no de la 2.0.0 anunciada"},
        {"2.0.0", ""},
    };
    // The manifest always announces 2.0.0 and the signature is valid, so the package's own version
    // alone decides. The match is exact: 2.0.0-rc.1 and 2.0.0-1 are refused although they begin
    // with the same numbers.
    for (const auto& c : cases) {
        Harness h;
        h.installer->version = c.package;
        h.serve_manifest("2.0.0", h.signer.signature(h.package));
        auto check = h.call("plugin:updater|check", "{}");
        ASSERT_TRUE(check.ok) << check.text;
        auto rid = Json::parse(check.text)["rid"].get<std::uint64_t>();
        auto download = h.call("plugin:updater|download",
                               R"({"rid":)" + std::to_string(rid) + R"(,"onEvent":{"__channel":1}})",
                               std::make_shared<RecordingChannel>());
        EXPECT_EQ(download.ok, std::string(c.error).empty()) << c.package;
        if (download.ok) continue;
        EXPECT_EQ(download.text, c.error);
        // A refused download returns no id, so the call has to name one itself; whatever it names,
        // the installer must not run.
        EXPECT_FALSE(h.call("plugin:updater|install", R"({"updateRid":)" + std::to_string(rid) + R"(,"bytesRid":2})").ok);
        EXPECT_TRUE(h.installer->installed.empty());
    }
}

TEST(UpdaterHost, InstallerRunsWithoutAShellAndNeverDowngrades) {
    // The relative path contains a space and a semicolon, which a shell would split into two
    // commands. It has to come out as the single last argument, unchanged at its end.
    auto args = DebInstaller::command_line("rel/paquete; rm -rf ~.deb");
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], "/usr/bin/pkexec");
    EXPECT_EQ(args[1], "/usr/bin/apt-get");
    for (const auto& arg : args) EXPECT_EQ(arg.find("downgrade"), std::string::npos) << arg;
    // pkexec can run the program in a different working directory, where a relative path would no
    // longer find the package.
    EXPECT_TRUE(std::filesystem::path(args.back()).is_absolute());
    EXPECT_TRUE(args.back().ends_with("rel/paquete; rm -rf ~.deb"));
}

TEST(UpdaterHost, ReadsThePackagesOwnVersion) {
    if (!std::filesystem::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "no dpkg-deb";
    TempDir dir;
    auto root = dir.path() / "paquete";
    std::filesystem::create_directories(root / "DEBIAN");
    // The temporary stream closes at the end of this statement, so the control file is complete
    // before dpkg-deb reads it.
    std::ofstream(root / "DEBIAN" / "control") << "Package: orlenta\nVersion: 1.2.3\nArchitecture: all\n"
                                                  "Maintainer: Prueba <p@example.com>\nDescription: prueba\n";
    auto deb = dir.path() / "o.deb";
    // Quotes keep paths with spaces whole in the shell, and --root-owner-group records root as
    // owner without the test running as root.
    std::string command = "/usr/bin/dpkg-deb --root-owner-group --build '" + root.string() + "' '" + deb.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    DebInstaller installer;
    auto version = installer.package_version(deb);
    ASSERT_TRUE(version.has_value()) << version.error();
    EXPECT_EQ(*version, "1.2.3");
    // A file that is no package and a path that does not exist must both give an error rather than
    // an empty version.
    std::ofstream(dir.path() / "roto.deb") << "no es un paquete";
    EXPECT_FALSE(installer.package_version(dir.path() / "roto.deb"));
    EXPECT_FALSE(installer.package_version(dir.path() / "falta.deb"));
}

}  // namespace
}  // namespace orlenta::updater
