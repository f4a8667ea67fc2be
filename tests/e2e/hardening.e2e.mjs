// The real program against hostile pages and awkward libraries: it keeps running, keeps the
// user's songs, and stops on the red splash rather than half working.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { exitCode, tmp } from "./program.mjs";
import {
  browser,
  closeAll,
  endSession,
  inCurrentPage as inPage,
  launch as start,
  openDriver,
  quit as quitBy,
  reportFile,
  toConsole as toConsoleWhen,
  windows,
} from "./console.mjs";

const reportPath = reportFile("hardening");
const library = path.join(tmp, "data/com.tamrisk.orlenta");

const toConsole = () => toConsoleWhen(() => document.visibilityState === "visible" && !!window.__orlentaTest);
const quit = () => quitBy(() => inPage((shell) => shell.invoke("quit_app", {})).catch(() => {}));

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
  const named = await inPage((shell) => shell.invoke("count_songs\u0000evil", {}));
  expectEqual(named, { ok: false, message: "Command count_songs\\u{0}evil not found" }, "a name with a NUL");
});

test("no writer replaces the live library and the songs survive a restart", async () => {
  const saved = await inPage((shell) =>
    shell.invoke("save_song", { id: null, input: { title: "Sublime gracia", authors: [], tags: [], lyrics: "Sublime gracia del Señor", verseOrder: [] } }),
  );
  if (!saved.ok) throw new Error(saved.message);
  const service = await inPage((shell) => shell.invoke("create_service", { input: { name: "Culto" } }));
  if (!service.ok) throw new Error(service.message);
  const id = service.value.meta.id;
  const database = path.join(library, "orlenta.db");
  const writers = [
    ["export_logs", (target) => ({ path: target })],
    ["create_backup", (target) => ({ path: target })],
    ["export_service", (target) => ({ id, path: target })],
    ["export_songs_openlyrics", (target) => ({ ids: null, dir: target })],
  ];
  for (const [command, args] of writers) {
    for (const target of [database, `${database}-wal`, path.join(library, "media", "..", "orlenta.db"), path.join(library, "media")]) {
      const result = await inPage(
        (shell, command, args) => shell.invoke(command, { ...args, onProgress: new shell.Channel(() => {}) }),
        command,
        args(target),
      );
      expectEqual(result.ok, false, `${command} to ${target}`);
      if (!result.message.startsWith("No se puede escribir dentro de la carpeta de datos de Orlenta: "))
        throw new Error(`unexpected answer ${result.message}`);
    }
  }
  const relative = await inPage((shell) => shell.invoke("export_logs", { path: "registro.zip" }));
  expectEqual(relative, { ok: false, message: "La ruta elegida no es absoluta: registro.zip" }, "relative path");
  expectEqual(readFileSync(database).subarray(0, 15).toString(), "SQLite format 3", "library header");
  expectEqual(await quit(), "0", "exit code");
  // Quitting closes the library, which folds the write-ahead log back into it.
  expectEqual(existsSync(`${database}-wal`), false, "write-ahead log after quitting");

  await start();
  await toConsole();
  expectEqual(await countSongs(), 1, "songs after restart");
  expectEqual(await quit(), "0", "exit code");
});

test("a pipe named as a backup or a song library is refused and every command still answers", async () => {
  await start();
  await toConsole();
  const songs = await countSongs();
  const pipes = path.join(tmp, "pipes");
  mkdirSync(pipes, { recursive: true });
  for (const [command, name] of [["inspect_backup", "copia.olbackup"], ["detect_import", "canciones.db"], ["detect_bible_import", "biblia.sqlite"]]) {
    const pipe = path.join(pipes, name);
    execFileSync("mkfifo", [pipe]);
    const result = await inPage((shell, command, pipe) => shell.invoke(command, { path: pipe }), command, pipe);
    expectEqual(result.ok, false, `${command} on a pipe`);
    if (!result.message.includes("no es un archivo regular")) throw new Error(`unexpected answer ${result.message}`);
  }
  expectEqual(await countSongs(), songs, "the program still answers");
  expectEqual(await quit(), "0", "exit code");
});

test("page script that replaces the port's tools never sees the token", async () => {
  await start();
  await toConsole();
  const result = await inPage(async (shell) => {
    const seen = [];
    const handler = window.webkit.messageHandlers.ipc;
    const stringify = JSON.stringify;
    const post = handler.postMessage;
    JSON.stringify = (...args) => {
      const text = stringify(...args);
      seen.push(text);
      return text;
    };
    Object.prototype.toJSON = function () {
      seen.push(Object.keys(this).join(","));
      return this;
    };
    try {
      handler.postMessage = function (message) {
        seen.push(String(message));
        return post.call(this, message);
      };
    } catch {}
    let answer;
    try {
      answer = await shell.invoke("count_songs", {});
    } finally {
      JSON.stringify = stringify;
      delete Object.prototype.toJSON;
      try {
        handler.postMessage = post;
      } catch {}
    }
    return { answer, seen: seen.join(" ") };
  });
  if (!result.ok) throw new Error(result.message);
  expectEqual(result.value.answer, 1, "the call still works");
  if (/token|[0-9a-f]{8}-[0-9a-f]{4}-/.test(result.value.seen)) throw new Error(`the page saw the token: ${result.value.seen}`);
});

test("a special folder pointed at the home folder does not open the home to pages", async () => {
  expectEqual(await quit(), "0", "exit code");
  const home = path.join(tmp, "home");
  mkdirSync(path.join(home, ".ssh"), { recursive: true });
  mkdirSync(path.join(home, "Vídeos"), { recursive: true });
  writeFileSync(path.join(home, ".ssh/id_rsa"), "secreto");
  writeFileSync(path.join(home, "Vídeos/clip.bin"), "video");
  mkdirSync(path.join(tmp, "config"), { recursive: true });
  writeFileSync(path.join(tmp, "config/user-dirs.dirs"), 'XDG_PICTURES_DIR="$HOME/"\nXDG_DOCUMENTS_DIR="$HOME/.local"\nXDG_VIDEOS_DIR="$HOME/Vídeos"\n');
  await start({ HOME: home });
  await toConsole();
  const result = await inPage(async (_shell, files) => {
    const statuses = [];
    for (const file of files) statuses.push((await fetch("asset://localhost/" + encodeURIComponent(file))).status);
    return statuses;
  }, [path.join(home, ".ssh/id_rsa"), path.join(home, "Vídeos/clip.bin")]);
  expectEqual(result, { ok: true, value: [403, 200] }, "statuses");
  expectEqual(await quit(), "0", "exit code");
});

// A library file made by the system's own SQLite, as another program would leave it.
function writeLibrary(folder, sql) {
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, "orlenta.db");
  execFileSync("python3", ["-c", "import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.executescript(sys.argv[2]); c.close()", file, sql]);
  return file;
}

for (const [what, sql, text] of [
  ["a newer program's library", "CREATE TABLE songs (id INTEGER PRIMARY KEY); PRAGMA user_version = 999;",
    "La biblioteca orlenta.db es de una versión más reciente de Orlenta (esquema 999). Actualiza Orlenta para abrirla; no se ha modificado nada."],
  ["another program's database", "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);",
    "El archivo orlenta.db no es una biblioteca de Orlenta; no se ha modificado nada."],
]) {
  test(`${what} stops boot on the red splash and stays unchanged`, async () => {
    const home = path.join(tmp, what.replaceAll(" ", "-"));
    const file = writeLibrary(path.join(home, "data/com.tamrisk.orlenta"), sql);
    const before = readFileSync(file);
    await start({ XDG_DATA_HOME: path.join(home, "data") });
    expectEqual(await splashFailure(), { text, shown: false }, "splash");
    await endSession();
    await exitCode().catch(() => {});
    expectEqual(readFileSync(file).equals(before), true, "file unchanged");
  });
}

const ok = await runAll(reportPath, { before: openDriver, after: closeAll, file: "tests/e2e/hardening.e2e.mjs" });
process.exit(ok ? 0 : 1);
