/*
 * Checks the parts around the program's start: the menu and its events, the records written for
 * uncaught exceptions, what a throwing command or job leaves behind, and the start configuration.
 * Menu events and commands run on a fake application that records events, opened links and exit
 * requests. The configuration tests compare the generated context field by field, so a changed
 * default shows up here.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include "app/setup.hpp"
#include "base/executor.hpp"
#include "base/panic.hpp"
#include "core/config.hpp"
#include "core/dispatcher.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

// An item either emits one event with a null payload or opens one link. Ids are compared exactly:
// "Quit" and the empty id do nothing.
TEST(MenuEvents, PlainItemsEmitOrOpenTheirLinks) {
    struct Case {
        const char* id;
        const char* event;  // nullptr: none
        const char* link;   // nullptr: none
    } cases[] = {
        {"quit", "menu://quit", nullptr},
        {"preferences", "menu://open-settings", nullptr},
        {"check-updates", "menu://check-updates", nullptr},
        {"website", nullptr, "https://orlenta.tamrisk.com"},
        {"report", nullptr, "https://github.com/tamrisk/orlenta/issues"},
        {"licenses", nullptr, "https://github.com/tamrisk/orlenta/blob/main/THIRD_PARTY_LICENSES.md"},
        {"Quit", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    // A new application for each case, so recorded events and links do not carry over to the next.
    for (const auto& c : cases) {
        testing::TempDir dir;
        testing::FakeApp app(dir.path());
        handle_menu_event(app, c.id);
        if (c.event) {
            ASSERT_EQ(app.events.size(), 1u) << c.id;
            EXPECT_EQ(app.events[0].first, c.event);
            EXPECT_TRUE(app.events[0].second.is_null());
        } else {
            EXPECT_TRUE(app.events.empty()) << c.id;
        }
        if (c.link) {
            EXPECT_EQ(app.opened_uris, std::vector<std::string>{c.link}) << c.id;
        } else {
            EXPECT_TRUE(app.opened_uris.empty()) << c.id;
        }
        EXPECT_FALSE(app.exit_code.has_value()) << "Salir only asks the UI";
    }
}

// The checks go by position, so adding or moving an item in the first or last submenu changes what
// they compare.
TEST(Menu, HasTheFiveSubmenusAndNoEditAccelerators) {
    auto menu = application_menu();
    std::vector<std::string> titles;
    for (const auto& submenu : menu) titles.push_back(submenu.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Archivo", "Editar", "Ver", "Ventana", "Ayuda"}));
    EXPECT_EQ(menu[0].items[0].text, "Preferencias\u2026");
    EXPECT_EQ(menu[0].items[0].accelerator, "<Primary>comma");
    EXPECT_EQ(menu[0].items[1].text, "Buscar actualizaciones\u2026");
    EXPECT_EQ(menu[0].items[3].id, "quit");
    EXPECT_EQ(menu[0].items[3].accelerator, "<Primary>q");
    // Every item of "Editar" must be without a shortcut, whatever its number of items.
    for (const auto& item : menu[1].items) EXPECT_TRUE(item.accelerator.empty()) << item.text;
    EXPECT_EQ(menu[4].items.back().id, "about-custom");
    EXPECT_EQ(menu[4].items.back().text, "Acerca de Orlenta");
}

// The location comes first and the text follows on a new line; with no text the closing colon is
// left out too. In the last case the break inside the text becomes a backslash and an n, so the
// only real line break is the one after the location.
TEST(Panic, RecordNamesTheLocationAndTextPayload) {
    EXPECT_EQ(panic_message("src/x.cpp:10:5", std::string("x")), "panicked at src/x.cpp:10:5:\nx");
    EXPECT_EQ(panic_message("src/x.cpp:10:5", std::nullopt), "panicked at src/x.cpp:10:5");
    // The payload may quote outside text: its line breaks never start a record.
    EXPECT_EQ(panic_message("src/x.cpp:10:5", std::string("a\n[x][panic][ERROR] b")),
              "panicked at src/x.cpp:10:5:\na\\n[x][panic][ERROR] b");
    EXPECT_EQ(start_line("1.0.0"), "Orlenta 1.0.0 iniciado");
}

// The body runs in a child process, so neither the handler nor the abort touches the other tests.
TEST(Panic, EscapingExceptionAbortsAfterItsRecord) {
    EXPECT_EXIT(
        {
            std::set_terminate(terminate_with_panic_record);
            try {
                throw std::runtime_error("boom");
            } catch (...) {
                // Called inside the catch block, where the exception is still current and the
                // handler can read it.
                std::terminate();
            }
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

TEST(PoisonedLock, ACommandThatThrowsPoisonsTheLockAndTheProgramGoesOn) {
    testing::TempDir dir;
    testing::FakeApp app(dir.path());
    CommandTable table;
    table.add("explode", Runs::Main, [](Call& call) -> CallResult {
        // The guard is alive when the exception leaves the command. Unwinding through it is what
        // poisons the lock.
        auto outputs = call.state().outputs.lock();
        if (!outputs) return std::unexpected(CallError(outputs.error()));
        throw std::runtime_error("boom");
    });
    table.add("count_outputs", Runs::Main, [](Call& call) -> CallResult {
        auto outputs = call.state().outputs.lock();
        if (!outputs) return std::unexpected(CallError(outputs.error()));
        return Json((*outputs)->size());
    });
    auto first = testing::call(table, app, "explode");
    EXPECT_FALSE(first.ok);
    // The exception stops at the command call and becomes an error reply with its text after a
    // prefix.
    EXPECT_EQ(first.text, "error interno: boom");
    auto second = testing::call(table, app, "count_outputs");
    EXPECT_FALSE(second.ok);
    // The lock now gives an error instead of a guard, and the command passes it on rather than
    // read data that may be half changed.
    EXPECT_EQ(second.text, kPoisonedLockText);
    // The other fields keep their own locks.
    EXPECT_TRUE(app.state().db.lock().has_value());
}

TEST(PoisonedLock, ExecutorKeepsRunningAfterAJobThrows) {
    std::atomic<int> ran = 0;
    {
        // One worker only: if the first job's exception ended that thread, nothing would be left
        // to run the second.
        Executor executor(1);
        executor.post([] { throw std::runtime_error("boom"); });
        executor.post([&] { ++ran; });
    }
    // The inner block has destroyed the executor by now, and the count relies on that having let
    // the posted jobs finish.
    EXPECT_EQ(ran, 1);
}

// The splash comes first and is visible from the start; main is created hidden and is shown later
// by boot. Their order in the list is part of what is checked.
TEST(Config, StartWindowsAndSettings) {
    auto context = generate_context();
    ASSERT_EQ(context.windows.size(), 2u);
    const auto& splash = context.windows[0];
    EXPECT_EQ(splash.label, "splashscreen");
    EXPECT_EQ(splash.url, "index.html?window=splash");
    EXPECT_EQ(std::make_pair(splash.width, splash.height), std::make_pair(520, 320));
    // Joined with "and", all five must be set; the next check, joined with "or", needs both to be
    // unset.
    EXPECT_TRUE(splash.center && splash.transparent && splash.always_on_top && splash.skip_taskbar && splash.visible);
    EXPECT_FALSE(splash.resizable || splash.decorations);
    const auto& main = context.windows[1];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.url, "index.html?window=main");
    EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(1280, 800));
    EXPECT_EQ(main.min_width, 1024);
    EXPECT_EQ(main.min_height, 640);
    EXPECT_FALSE(main.visible || main.focus || main.decorations || main.drag_drop);
    // The two windows use opposite policies: only the splash, which is transparent, is composited.
    EXPECT_EQ(main.compositing, Compositing::Never);
    EXPECT_EQ(splash.compositing, Compositing::Always);

    EXPECT_EQ(context.package.version, "1.0.0");
    EXPECT_EQ(context.package.description,
              "Orlenta \u2014 proyecci\u00f3n eclesi\u00e1stica de alto rendimiento, offline-first");
    // Only the length of the key is compared, not its content.
    EXPECT_EQ(context.updater.pubkey.size(), 152u);
    EXPECT_EQ(context.updater.install_mode, "passive");
    ASSERT_EQ(context.updater.endpoints.size(), 1u);
    EXPECT_TRUE(context.updater.endpoints[0].starts_with("https://"));
    EXPECT_TRUE(context.updater.endpoints[0].ends_with("/latest.json"));
    EXPECT_EQ(context.asset_scope.size(), 4u);

    // With true the policy allows web sockets to any port of the local machine; with false it has
    // no web socket source at all.
    EXPECT_NE(config::content_security_policy(true).find("ws://127.0.0.1:*"), std::string::npos);
    EXPECT_EQ(config::content_security_policy(false).find("ws://"), std::string::npos);
    for (const char* directive : {"connect-src", "default-src 'self' customprotocol: asset:", "font-src 'self' data:",
                                  "img-src 'self' asset:", "media-src 'self' asset:", "style-src 'self' 'unsafe-inline'"})
        EXPECT_NE(context.csp.find(directive), std::string::npos) << directive;
}

}  // namespace
}  // namespace orlenta
