// The real fetcher against a loopback HTTPS server (openssl s_server) with a CA made for the test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "services/updater/fetcher.hpp"
#include "support/fake_app.hpp"

// POSIX leaves it to the program to declare this variable; spawn passes it on so the child
// inherits the environment.
extern char** environ;

namespace orlenta::updater {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOpenssl = "/usr/bin/openssl";

// Starts args[0] with its standard streams on /dev/null and returns the process id, or -1 on
// failure. The caller has to wait for the child.
pid_t spawn(std::vector<std::string> args, const std::filesystem::path& cwd) {
    std::vector<char*> argv;
    // The reference matters: argv points into the strings of args, and pointers into loop copies
    // would dangle.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Runs the child in cwd, so the openssl commands can use bare file names without moving the
    // test process itself.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool run(std::vector<std::string> args, const std::filesystem::path& cwd) {
    pid_t pid = spawn(std::move(args), cwd);
    int status = 0;
    // The pid check comes first because waitpid with -1 would wait for any child. True means a
    // normal exit with code 0; death by signal counts as failure.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The port is left at zero in the bind, so the kernel picks an unused one, and getsockname reads
// it back before the socket is closed.
int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

bool accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

class LoopbackHttps : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here also skips the test body, but TearDown still runs, with server at -1.
        if (access(kOpenssl, X_OK) != 0) GTEST_SKIP() << "openssl is not installed";
        auto d = dir.path();
        std::ofstream(d / "san.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
        ASSERT_TRUE(run({kOpenssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                         "-keyout", "ca.key", "-out", "ca.crt", "-subj", "/CN=Orlenta Test CA", "-days", "1"},
                        d));
        ASSERT_TRUE(run({kOpenssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                         "server.key", "-out", "server.csr", "-subj", "/CN=localhost"},
                        d));
        // Signs the server's request with the test CA. The host names come from san.ext, since the
        // request itself carries none.
        ASSERT_TRUE(run({kOpenssl, "x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                         "-CAcreateserial", "-out", "server.crt", "-days", "1", "-extfile", "san.ext"},
                        d));
        std::filesystem::create_directory(d / "www");
        std::ofstream(d / "www" / "latest.json") << R"({"version":"9.9.9"})";
        std::ofstream(d / "www" / "package.deb", std::ios::binary) << package;
        port = free_port();
        // With -WWW the server hands out files from its working directory, here www, so the
        // certificate and key one level up need full paths.
        server = spawn({kOpenssl, "s_server", "-quiet", "-accept", std::to_string(port), "-cert", (d / "server.crt").string(),
                        "-key", (d / "server.key").string(), "-WWW"},
                       d / "www");
        ASSERT_GT(server, 0);
        // The server needs a moment before it listens. This tries up to 100 times, 50 ms apart, so
        // about five seconds at most.
        for (int i = 0; i < 100 && !accepts(port); ++i) std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(accepts(port));
    }
    void TearDown() override {
        // A negative id must not reach kill, where -1 means every process the user may signal. The
        // wait reaps the child after it ends.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    std::string url(std::string_view host, std::string_view path) const {
        return "https://" + std::string(host) + ":" + std::to_string(port) + "/" + std::string(path);
    }

    orlenta::testing::TempDir dir;
    // 200003 bytes, with a distinct ending that would be missing if the tail of the transfer were
    // lost.
    std::string package = std::string(200000, 'p') + "fin";
    int port = 0;
    pid_t server = -1;
};

TEST_F(LoopbackHttps, FetchesTheManifestAndStreamsThePackage) {
    CurlFetcher fetcher("Orlenta/test", dir.path() / "ca.crt");
    auto manifest = fetcher.get_json(url("localhost", "latest.json"), 5000ms);
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->status, 200);
    EXPECT_EQ(manifest->body, R"({"version":"9.9.9"})");

    std::uint64_t received = 0;
    int starts = 0;
    // Counts the calls and adds up the bytes, so the test can demand exactly one start and
    // progress that sums to the full size.
    DownloadEvents events{.started = [&](std::optional<std::uint64_t>) { ++starts; },
                          .progress = [&](std::uint64_t n) { received += n; }};
    auto out = dir.path() / "got.deb";
    auto got = fetcher.download(url("127.0.0.1", "package.deb"), out, kMaxPackageBytes, events);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(received, package.size());
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), package);

    // Over the size cap the transfer stops.
    EXPECT_FALSE(fetcher.download(url("localhost", "package.deb"), out, 1000, events));
}

TEST_F(LoopbackHttps, RefusesUntrustedServersAndPlainHttp) {
    // Without a CA file the fetcher relies on the system's certificates, which do not include the
    // CA made in SetUp.
    CurlFetcher system_store("Orlenta/test");
    EXPECT_FALSE(system_store.get_json(url("localhost", "latest.json"), 5000ms));
    CurlFetcher fetcher("Orlenta/test", dir.path() / "ca.crt");
    auto plain = fetcher.get_json("http://localhost:" + std::to_string(port) + "/latest.json", 5000ms);
    EXPECT_FALSE(plain);
    // The certificate names localhost and 127.0.0.1 only.
    auto other_name = fetcher.get_json(url("127.0.0.2", "latest.json"), 5000ms);
    // That host is loopback too on Linux, so the server can be reached and the refusal comes from
    // the name check.
    EXPECT_FALSE(other_name);
}

}  // namespace
}  // namespace orlenta::updater
