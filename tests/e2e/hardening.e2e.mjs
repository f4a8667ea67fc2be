// The real program against hostile pages and awkward libraries: it keeps running, keeps the
// user's songs, and stops on the red splash rather than half working.
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { exitCode, inPage as inPageOf, openSession, root, startDriver, tmp, windowsByKind } from "./program.mjs";

const reportPath = process.argv[2] ?? path.join(root, "build/e2e-hardening.json");
const library = path.join(tmp, "data/com.tamrisk.orlenta");

let driver;
let browser;
let windows = {};

const inPage = (fn, ...args) => inPageOf(browser, fn, ...args);

async function start(env = {}) {
  if (browser) await browser.deleteSession().catch(() => {});
  browser = await openSession(driver.port, env);
  windows = await waitFor(async () => {
    const found = await windowsByKind(browser);
    return found.main ? found : null;
  }, "the main window");
}

async function toConsole() {
  await waitFor(async () => {
    await browser.switchToWindow(windows.main);
    return browser.execute(() => document.visibilityState === "visible" && !!window.__orlentaTest);
  }, "the console", 20000);
}

async function quit() {
  await browser.switchToWindow(windows.main);
  await inPage((shell) => shell.invoke("quit_app", {})).catch(() => {});
  const code = await exitCode();
  await browser.deleteSession().catch(() => {});
  browser = null;
  return code;
}

async function countSongs() {
  const result = await inPage((shell) => shell.invoke("count_songs", {}));
  if (!result.ok) throw new Error(result.message);
  return result.value;
}

// The failure text on the splash once boot has stopped, and whether the console stayed hidden.
async function splashFailure() {
  await browser.switchToWindow(windows.splash);
  const text = await waitFor(async () => browser.execute(() => {
    const status = document.querySelector('[role="status"]');
    return status?.classList.contains("text-red-400") ? status.textContent : null;
  }), "the red splash");
  await browser.switchToWindow(windows.main);
  const shown = await browser.execute(() => document.visibilityState === "visible");
  return { text, shown };
}

async function before() {
  driver = await startDriver();
}

async function after() {
  if (browser) await browser.deleteSession().catch(() => {});
  driver?.stop();
}

test("a deeply nested message is refused and the program goes on", async () => {
  await start();
  await toConsole();
  // As deep as the page's own JSON writer goes (it has a stack limit of its own).
  const result = await inPage(async (shell) => {
    for (const depth of [100000, 60000, 40000, 30000, 20000, 10000]) {
      let deep = [];
      for (let i = 0; i < depth; i++) deep = [deep];
      try {
        JSON.stringify(deep);
      } catch {
        continue;
      }
      return { depth, answer: await shell.invoke("count_songs", { filter: deep }).catch((e) => e) };
    }
    return null;
  });
  if (!result.ok || !result.value) throw new Error(`no deep message could be sent: ${JSON.stringify(result)}`);
  console.log(`nested ${result.value.depth} levels deep`);
  expectEqual(result.value.answer, "invalid message: recursion limit exceeded", "deep message");
  expectEqual(await countSongs(), 0, "the program still answers");
});

test("export_logs refuses the live library and the songs survive a restart", async () => {
  const saved = await inPage((shell) =>
    shell.invoke("save_song", { id: null, input: { title: "Sublime gracia", authors: [], tags: [], lyrics: "Sublime gracia del Señor", verseOrder: [] } }),
  );
  if (!saved.ok) throw new Error(saved.message);
  const database = path.join(library, "orlenta.db");
  for (const target of [database, `${database}-wal`, path.join(library, "media")]) {
    const result = await inPage((shell, target) => shell.invoke("export_logs", { path: target }), target);
    expectEqual(result.ok, false, `export to ${target}`);
    if (!result.message.startsWith("No se pueden guardar los registros dentro de la carpeta de datos de Orlenta: "))
      throw new Error(`unexpected answer ${result.message}`);
  }
  const relative = await inPage((shell) => shell.invoke("export_logs", { path: "registro.zip" }));
  expectEqual(relative, { ok: false, message: "La ruta elegida no es absoluta: registro.zip" }, "relative path");
  expectEqual(readFileSync(database).subarray(0, 15).toString(), "SQLite format 3", "library header");
  expectEqual(await quit(), "0", "exit code");

  await start();
  await toConsole();
  expectEqual(await countSongs(), 1, "songs after restart");
  expectEqual(await quit(), "0", "exit code");
});

const ok = await runAll(reportPath, { before, after, file: "tests/e2e/hardening.e2e.mjs" });
process.exit(ok ? 0 : 1);
