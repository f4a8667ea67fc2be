// The real program under WebKitWebDriver: pages, commands, channels, menu events and exit.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { inPage as inPageOf, openSession, root, startDriver, tmp } from "./program.mjs";

const reportPath = process.argv[2] ?? path.join(root, "build/e2e.json");

let driver;
let browser;
const handles = {}; // label → window handle

const inPage = (fn, ...args) => inPageOf(browser, fn, ...args);

async function before() {
  driver = await startDriver();
  browser = await openSession(driver.port);
  // Label the windows by their page address. The splash closes itself once boot is done, so
  // the tests work in the main window, which lives until the end.
  await waitFor(async () => {
    for (const handle of await browser.getWindowHandles()) {
      await browser.switchToWindow(handle).catch(() => {});
      const url = await browser.getUrl().catch(() => "");
      if (url.includes("window=splash")) handles.splashscreen = handle;
      if (url.includes("window=main")) handles.main = handle;
    }
    return handles.main;
  }, "the main window");
}

async function after() {
  if (browser) await browser.deleteSession().catch(() => {});
  if (driver) driver.stop();
}

test("the main page is served from the embedded UI and knows its window", async () => {
  await browser.switchToWindow(handles.main);
  expectEqual(await browser.getUrl(), "orlenta://app/index.html?window=main", "address");
  await waitFor(async () => (await browser.execute("return document.getElementById('root')?.childElementCount ?? 0")) > 0, "the main view");
  expectEqual(await browser.getTitle(), "Orlenta", "title");
  const label = await inPage((shell) => shell.currentWindow.label);
  expectEqual(label, { ok: true, value: "main" }, "label");
});

test("commands reach the dispatcher; an unknown one is refused by name", async () => {
  await browser.switchToWindow(handles.main);
  const unknown = await inPage((shell) => shell.invoke("no_such_command", {}));
  expectEqual(unknown, { ok: false, message: "Command no_such_command not found" }, "unknown command");
  const version = await inPage((shell) => shell.appVersion());
  expectEqual(version, { ok: true, value: "1.0.0" }, "app version");
});

test("shell operations outside the window's grants are refused", async () => {
  await browser.switchToWindow(handles.main);
  const result = await inPage((shell) => shell.invoke("shell:process.exit", { code: 3 }));
  expectEqual(result, { ok: false, message: "process.exit not allowed on window main" }, "exit");
  // A forced close would destroy the console past its quit guard.
  const forced = await inPage((shell) => shell.invoke("shell:window.close", { force: true }));
  expectEqual(forced, { ok: false, message: "window.destroy not allowed on window main" }, "forced close");
  expectEqual((await inPage(() => document.readyState)).ok, true, "main after the forced close");
});

test("a message without the top frame's token is refused", async () => {
  await browser.switchToWindow(handles.main);
  const result = await inPage(() =>
    window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ token: "guess", cmd: "quit_app", args: {} })),
  );
  expectEqual(result.ok, false, "answered");
  if (!result.message.includes("invalid message")) throw new Error(`unexpected answer ${result.message}`);
});

test("a progress channel delivers every message in order before the reply settles", async () => {
  await browser.switchToWindow(handles.main);
  const result = await inPage(async (shell) => {
    const seen = [];
    const channel = new shell.Channel((message) => seen.push(message.n));
    const answer = await shell.invoke("automation_channel_probe", { count: 200, onEvent: channel });
    await new Promise((r) => setTimeout(r, 200));
    return { answer, seen };
  });
  if (!result.ok) throw new Error(result.message);
  expectEqual(result.value.answer, 200, "reply");
  expectEqual(result.value.seen, Array.from({ length: 200 }, (_, i) => i), "messages");
});

test("the asset scheme serves files in scope, with ranges, and refuses the rest", async () => {
  const dataDir = path.join(tmp, "data/com.tamrisk.orlenta/media");
  mkdirSync(dataDir, { recursive: true });
  const inside = path.join(dataDir, "clip.bin");
  writeFileSync(inside, Buffer.from(Array.from({ length: 1000 }, (_, i) => i % 256)));
  const outside = path.join(tmp, "outside.bin");
  writeFileSync(outside, "secret");
  symlinkSync(outside, path.join(dataDir, "link.bin"));
  await browser.switchToWindow(handles.main);
  const result = await inPage(async (_shell, inside, outside, link) => {
    const src = (p) => "asset://localhost/" + encodeURIComponent(p);
    const get = async (url, headers = {}) => {
      const response = await fetch(url, { headers });
      const body = new Uint8Array(await response.arrayBuffer());
      return {
        status: response.status,
        length: body.length,
        first: body[0] ?? null,
        range: response.headers.get("content-range"),
        nosniff: response.headers.get("x-content-type-options"),
      };
    };
    return {
      whole: await get(src(inside)),
      part: await get(src(inside), { Range: "bytes=10-19" }),
      outside: (await get(src(outside))).status,
      link: (await get(src(link))).status,
      dots: (await get("asset://localhost/" + encodeURIComponent(inside.replace("/media/", "/media/../../../")) )).status,
    };
  }, inside, outside, path.join(dataDir, "link.bin"));
  if (!result.ok) throw new Error(result.message);
  const v = result.value;
  expectEqual(v.whole, { status: 200, length: 1000, first: 0, range: null, nosniff: "nosniff" }, "whole file");
  expectEqual(v.part, { status: 206, length: 10, first: 10, range: "bytes 10-19/1000", nosniff: "nosniff" }, "range");
  expectEqual([v.outside, v.link, v.dots], [403, 403, 403], "refusals");
});

test("the page's security policy blocks other hosts and the loopback socket in release builds", async () => {
  let connections = 0;
  const server = net.createServer((socket) => {
    connections += 1;
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await browser.switchToWindow(handles.main);
  const result = await inPage(async (_shell, port) => {
    const violations = [];
    document.addEventListener("securitypolicyviolation", (e) => violations.push(e.blockedURI));
    try {
      new WebSocket(`ws://127.0.0.1:${port}/`);
    } catch {}
    await fetch(`http://127.0.0.1:${port}/x`).catch(() => {});
    await new Promise((r) => setTimeout(r, 500));
    return violations;
  }, port);
  server.close();
  if (!result.ok) throw new Error(result.message);
  if (!result.value.some((uri) => uri.startsWith("http://127.0.0.1"))) throw new Error(`fetch not blocked: ${result.value}`);
  expectEqual(connections, 0, "loopback connections");
});

test("pages cannot navigate away from the program's own pages", async () => {
  await browser.switchToWindow(handles.main);
  const before = (await browser.getWindowHandles()).length;
  await browser.execute("window.open('https://127.0.0.1:9/'); location.href = 'https://127.0.0.1:9/';");
  await new Promise((r) => setTimeout(r, 500));
  expectEqual(await browser.getUrl(), "orlenta://app/index.html?window=main", "address");
  if ((await browser.getWindowHandles()).length > before) throw new Error("a new window opened");
});

test("a page's event reaches every window that listens, its own included", async () => {
  await browser.switchToWindow(handles.main);
  await inPage(async (shell) => {
    window.__seen = [];
    await shell.listen("e2e://hello", (e) => window.__seen.push(e.payload));
  });
  await inPage((shell) => shell.emit("e2e://hello", { from: "main" }));
  const seen = await waitFor(async () => {
    const r = await inPage(() => window.__seen);
    return r.value?.length ? r.value : null;
  }, "the event");
  expectEqual(seen, [{ from: "main" }], "payload");
});

test("answers stay whole across WebKit's idle release of its script context", async () => {
  await browser.switchToWindow(handles.main);
  // WebKit drops the context it reads messages in after ten idle seconds: many answers, a pause
  // past that, again. An answer made in the wrong context crashed the program within a minute.
  for (let cycle = 0; cycle < 3; cycle++) {
    const result = await inPage(async (shell, cycle) => {
      const text = Array.from({ length: 400 }, (_, i) => `Verso ${cycle} línea ${i} ✝`).join("\n");
      for (let i = 0; i < 60; i++) {
        const blocks = await shell.invoke("parse_lyrics", { text });
        if (JSON.stringify(blocks).length < text.length) throw new Error(`answer ${i} cut short`);
        await shell.invoke("get_pref", { key: "displays_config" });
        await shell.invoke("no_such_command", {}).catch(() => {});
      }
      return true;
    }, cycle);
    expectEqual(result, { ok: true, value: true }, `cycle ${cycle}`);
    await new Promise((resolve) => setTimeout(resolve, 12000));
  }
  expectEqual(await inPage((shell) => shell.appVersion()), { ok: true, value: "1.0.0" }, "still answering");
});

test("a reloaded page listens afresh", async () => {
  await browser.switchToWindow(handles.main);
  await browser.refresh();
  await waitFor(async () => (await browser.execute("return !!window.__orlentaTest")), "the reloaded page");
  await inPage(async (shell) => {
    window.__again = [];
    await shell.listen("e2e://again", (e) => window.__again.push(e.payload));
  });
  await inPage((shell) => shell.emit("e2e://again", 7));
  const seen = await waitFor(async () => {
    const r = await inPage(() => window.__again);
    return r.value?.length ? r.value : null;
  }, "the event after reload");
  expectEqual(seen, [7], "payload");
});

test("a menu accelerator sends its menu event to the pages", async () => {
  await browser.switchToWindow(handles.main);
  await inPage(async (shell) => {
    window.__menu = [];
    await shell.listen("menu://open-settings", (e) => window.__menu.push(e.payload));
  });
  // Ctrl+, goes to the visible window, as a person would press it. (Salir would start the
  // console's quit guard, which ends the program.)
  execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", "^Orlenta$", "windowfocus", "--sync", "key", "ctrl+comma"]);
  const seen = await waitFor(async () => {
    const r = await inPage(() => window.__menu);
    return r.value?.length ? r.value : null;
  }, "menu://open-settings");
  expectEqual(seen, [null], "payload");
});

test("a second copy on the same library says so and ends, leaving the first running", async () => {
  const second = spawnSync(process.env.ORLENTA_BIN, ["--automation"], { encoding: "utf8", timeout: 30000 });
  expectEqual(second.status, 1, "exit code of the second copy");
  if (!second.stdout.includes("Orlenta ya está abierto con esta biblioteca."))
    throw new Error(`second copy's output: ${second.stdout} ${second.stderr}`);
  await browser.switchToWindow(handles.main);
  const answer = await inPage((shell) => shell.invoke("get_pref", { key: "shortcuts" }));
  expectEqual(answer.ok, true, "the first copy still answers");
});

test("closing the main window ends the program with exit code 0", async () => {
  await browser.switchToWindow(handles.main);
  await browser.closeWindow().catch(() => {});
  await waitFor(() => existsSync(path.join(tmp, "exit-code")), "the program to end", 15000);
  expectEqual(readFileSync(path.join(tmp, "exit-code"), "utf8").trim(), "0", "exit code");
});

const ok = await runAll(reportPath, { before, after, file: "tests/e2e/shell.e2e.mjs" });
process.exit(ok ? 0 : 1);
