/*
 * Covers the system commands that reach outside the program: opening links and folders, quitting,
 * and writing a page's messages to the log. FakeApp records opened addresses, window commands and
 * the exit code instead of acting on them, so the tests compare those records. The log tests use a
 * real log in a temporary folder: they start it, send messages, stop it and then read the file
 * back.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/log.hpp"
#include "commands/registry.hpp"
#include "commands/system/system_commands.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

class SystemCommands : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::FakeApp app{dir.path()};
    CommandTable table = commands::build_command_table();
};

TEST_F(SystemCommands, OpenExternalOpensOnlyLinksUnderTheTwoBases) {
    const std::string site(config::kProductWebsite);
    const std::string source(config::kSourceCodePage);
    // A link must equal one of the two bases or go on with "/", "?" or "#". Dot segments are fine
    // while they stay under the base: the site has no path to climb out of, and those after "?" or
    // "#" are not part of the path.
    const std::vector<std::string> allowed = {
        site, site + "/", site + "?", site + "#", site + "/descargas?v=1#arriba", source, source + "/issues",
        source + "/blob/main/THIRD_PARTY_LICENSES.md", source + "/blob/main/docs/Gu%C3%ADa%20r%C3%A1pida.md",
        source + "/tree/main/./docs/../src", site + "/../x", source + "?q#/../../evil",
    };
    // The first entries only look like the base: one more character, a port or an "@" after it
    // changes the host. The comparison is exact, so capitals or plain http are refused as well.
    const std::vector<std::string> refused = {
        "", site + "x", site + ".evil.com", site + ":8080", site + "@evil.com", " " + site, site + " ",
        "HTTPS://orlenta.tamrisk.com", "http://orlenta.tamrisk.com", "https://Orlenta.tamrisk.com", source + "x", source + "/a&b", source + "/a|b",
        source + "/a b", source + "/50%", source + "/\"q\"", source + "/a\nb", source + "/a<b>", source + "/a^b",
        source + "/\x7f", "file:///etc/passwd", "javascript:alert(1)",
        // Left through dot segments, plain or percent-encoded, or backslashes a browser reads as slashes.
        source + "/../../evil/repo", source + "/..", source + "/issues/../../../evil", source + "/%2e%2e/%2E%2E/evil/repo",
        source + "/.%2e/x", source + "/..\\..\\evil", source + "/%zz", source + "/%00",
        // C1 control characters.
        source + "/a\u0085b", site + "/\u009b31m",
    };
    for (const auto& link : allowed) {
        auto out = testing::call(table, app, "open_external", Json{{"url", link}}.dump());
        EXPECT_TRUE(out.ok) << link << " -> " << out.text;
    }
    // Links are passed on unchanged and in order, with percent-encoding left as it was.
    EXPECT_EQ(app.opened_uris, allowed);
    for (const auto& link : refused) {
        auto out = testing::call(table, app, "open_external", Json{{"url", link}}.dump());
        EXPECT_FALSE(out.ok) << link;
        EXPECT_EQ(out.text, "enlace no permitido: " + link);
    }
    // No refused link reached the system.
    EXPECT_EQ(app.opened_uris.size(), allowed.size());
    EXPECT_TRUE(testing::call(table, app, "open_external", "{}").text.starts_with("invalid args `url`"));
}

TEST_F(SystemCommands, QuitClosesProjectionWindowsThenExits) {
    // Only labels starting with "output-" or "identify-" are projection windows; "outputs" lacks
    // the dash and is left alone.
    app.labels = {"splashscreen", "main", "output-00aa", "about", "identify-1", "output-ff00", "outputs"};
    auto out = testing::call(table, app, "quit_app");
    EXPECT_EQ(out.text, "null");
    // Destroy commands follow the order of the window list.
    std::vector<std::pair<std::string, WindowCommand>> expected = {
        {"output-00aa", WindowCommand::Destroy}, {"identify-1", WindowCommand::Destroy}, {"output-ff00", WindowCommand::Destroy}};
    EXPECT_EQ(app.window_commands, expected);
    EXPECT_EQ(app.exit_code, 0);
}

TEST_F(SystemCommands, OpenDataDirOpensTheWholeFolderPath) {
    testing::FakeApp spaced(dir.path() / "Mis datos");
    EXPECT_EQ(testing::call(table, spaced, "open_data_dir").text, "null");
    ASSERT_EQ(spaced.opened_uris.size(), 1u);
    // The space must be encoded as %20, or the address would end at "Mis".
    EXPECT_EQ(spaced.opened_uris[0], "file://" + (dir.path() / "Mis%20datos" / "data").string());
}

TEST_F(SystemCommands, ClientLinesGoToTheLogCutAt2000Characters) {
    // Keeps the test's lines off the console; it is turned back on after the log stops, since the
    // setting is not tied to one test.
    log::set_console(false);
    ASSERT_TRUE(log::start(dir.path() / "logs"));
    std::string emoji;
    // 2100 characters but 8400 bytes. The cut keeps 2000 characters, so 8000 bytes are expected; a
    // cut at 2000 bytes would keep only 500.
    for (int i = 0; i < 2100; ++i) emoji += "\xF0\x9F\x98\x80";  // U+1F600, four bytes
    // Only lower-case "info" and "warn" are matched here to their levels; other spellings and an
    // empty level are logged as ERROR. Line breaks and control characters are written as visible
    // escapes, while letters such as "í" stay as they are.
    struct Case {
        const char* level;
        std::string message;
        std::string expected;
    } cases[] = {
        {"info", "hola", "[ui][INFO] hola\n"},
        {"warn", "cuidado", "[ui][WARN] cuidado\n"},
        {"Warn", "w", "[ui][ERROR] w\n"},
        {"INFO", "i", "[ui][ERROR] i\n"},
        {"", "", "[ui][ERROR] \n"},
        {"error", "dos\nlíneas", "[ui][ERROR] dos\\nlíneas\n"},
        // A forged record stays inside the line it came in.
        {"info", "x\r\n[2026-01-01][00:00:00][panic][ERROR] panicked at a\u0085\t\x7f\x01",
         "[ui][INFO] x\\r\\n[2026-01-01][00:00:00][panic][ERROR] panicked at a\\u{85}\\t\\u{7f}\\u{1}\n"},
        {"info", std::string(5000, 'a'), "[ui][INFO] " + std::string(2000, 'a') + "\n"},
        {"info", emoji, "[ui][INFO] " + emoji.substr(0, 2000 * 4) + "\n"},
    };
    for (const auto& c : cases) {
        Json args{{"level", c.level}, {"message", c.message}};
        EXPECT_EQ(testing::call(table, app, "log_client", args.dump()).text, "null");
    }
    // The log is stopped before its file is read, so that the lines are complete.
    log::stop();
    log::set_console(true);
    std::ifstream in(dir.path() / "logs" / "orlenta.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::size_t at = 0;
    for (const auto& c : cases) {
        // Each search starts where the last match ended, which checks the order and skips the time
        // stamp before each record. Ending exactly at the end of the text shows that nothing was
        // written after the last one.
        auto found = text.find(c.expected, at);
        ASSERT_NE(found, std::string::npos) << c.level << " " << c.message.substr(0, 20);
        at = found + c.expected.size();
    }
    EXPECT_EQ(at, text.size());
}

TEST_F(SystemCommands, AClientLineNeverWritesTheMediaToken) {
    const std::string token = "6d1f0c2b-3a4e-4f5a-8b6c-7d8e9f0a1b2c";
    log::set_console(false);
    ASSERT_TRUE(log::start(dir.path() / "logs"));
    // From here on the log writes "…" wherever this text would appear.
    log::add_secret(token);
    const std::string address = "http://127.0.0.1:40123/" + token + "/%2Fhome%2Fana%2FVideos%2Fintro.mp4";
    Json whole{{"level", "error"}, {"message", "video: MEDIA_ERR_NETWORK " + address}};
    // Cut at 2000 characters in the middle of the token.
    Json cut{{"level", "warn"}, {"message", std::string(2000 - 23 - 20, 'a') + address}};
    // The second message has 1957 letters and 23 characters of address before the token, so the
    // cut at 2000 keeps 20 of the token's 36 characters. Masking only after the cut would not
    // recognise that remainder.
    EXPECT_EQ(testing::call(table, app, "log_client", whole.dump()).text, "null");
    EXPECT_EQ(testing::call(table, app, "log_client", cut.dump()).text, "null");
    // Removed again so that the token does not stay registered for later tests.
    log::remove_secret(token);
    log::stop();
    log::set_console(true);
    std::ifstream in(dir.path() / "logs" / "orlenta.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Searches for the first eight characters only, so a token that was cut short would be found
    // too.
    EXPECT_EQ(text.find(token.substr(0, 8)), std::string::npos) << text;
    EXPECT_NE(text.find("MEDIA_ERR_NETWORK http://127.0.0.1:40123/…/%2Fhome%2Fana%2FVideos%2Fintro.mp4\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("ahttp://127.0.0.1:40123/…\n")) << text.substr(text.size() - 60);
}

TEST_F(SystemCommands, RefusalsQuotingAPageStayOnOneLogLine) {
    log::set_console(false);
    ASSERT_TRUE(log::start(dir.path() / "logs"));
    // The key holds a line break followed by text shaped like a log record, and the refusal quotes
    // it.
    auto out = testing::call(table, app, "get_pref", Json{{"key", "a\n[2026-01-01][00:00:00][panic][ERROR] b"}}.dump());
    log::stop();
    log::set_console(true);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "preferencia desconocida: a\n[2026-01-01][00:00:00][panic][ERROR] b");  // the page gets it whole
    std::ifstream in(dir.path() / "logs" / "orlenta.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // In the log the break becomes a visible \n, so the whole refusal stays one record; the count
    // of one line break confirms it.
    EXPECT_TRUE(text.ends_with("[ipc][ERROR] preferencia desconocida: a\\n[2026-01-01][00:00:00][panic][ERROR] b\n")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

}  // namespace
}  // namespace orlenta
