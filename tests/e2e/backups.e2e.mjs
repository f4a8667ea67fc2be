// Backups as a person uses them: create one from «Respaldos», choose it and read its manifest,
// «Restaurar y reiniciar», then «Empezar de cero» from the damaged-library splash. The native file
// dialogs are answered by typing a path, as a person would. Screenshots go to $ORLENTA_E2E_SHOTS.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { exitCode, inPage, tmp } from "./program.mjs";
import { browser, clickButton, closeAll, endSession, launch as start, openDriver, reportFile, screenshots, shot, toConsole, windows } from "./console.mjs";

const reportPath = reportFile("backups");

screenshots({ prefix: "backups-" });

function homeEnv(home) {
  return { XDG_DATA_HOME: path.join(home, "data"), XDG_STATE_HOME: path.join(home, "state") };
}

// Answers a native dialog by its title: focus it, then send the keys.
function keysToDialog(title, ...keys) {
  execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", `^${title}$`, "windowfocus", "--sync"], { timeout: 15000 });
  for (const key of keys) {
    if (key.type) execFileSync("xdotool", ["type", "--delay", "20", key.type], { timeout: 15000 });
    else execFileSync("xdotool", ["key", "--delay", "50", key], { timeout: 15000 });
  }
}

const song = (title) => ({
  title, altTitle: null, authors: [], copyright: null, ccli: null, key: null, bpm: null, tags: [], notes: null,
  lyrics: `[Estrofa 1]\n${title}`, verseOrder: [],
});

async function saveSong(title) {
  const saved = await inPage(browser, (shell, input) => shell.invoke("save_song", { id: null, input }), song(title));
  if (!saved.ok) throw new Error(`save_song: ${saved.message}`);
}

async function songTitles() {
  const listed = await inPage(browser, (shell) => shell.invoke("list_songs", { query: { text: null, tag: null, sort: "title" } }));
  if (!listed.ok) throw new Error(`list_songs: ${listed.message}`);
  return listed.value.map((s) => s.title).sort();
}

function pageNotice() {
  return browser.execute(() => {
    const notice = document.querySelector('main [role="status"], main [role="alert"]');
    return notice ? `${notice.getAttribute("role")}: ${notice.textContent}` : null;
  });
}

// The program that «Restaurar y reiniciar» started in place of the one under WebDriver: found by
// the binary and this run's own folder in its environment.
function relaunchedProgram() {
  const binary = process.env.ORLENTA_BIN;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, "utf8").split("\0");
      const exe = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0")[0];
      if (environ.includes(`ORLENTA_E2E_TMP=${tmp}`) && exe === binary) return Number(entry);
    } catch {
      // a process that ended or is not ours
    }
  }
  return null;
}

test("a backup is created, chosen with its manifest and restored at the next start", async () => {
  const home = path.join(tmp, "restore");
  const library = path.join(home, "data/com.tamrisk.orlenta");
  const backupFile = path.join(home, "copias", "domingo.olbackup");
  mkdirSync(path.dirname(backupFile), { recursive: true });
  await start(homeEnv(home));
  await toConsole();
  await saveSong("Antes del respaldo");

  await clickButton("Ajustes", 'nav[aria-label="Navegación principal"]');
  await clickButton("Respaldos", 'nav[aria-label="Secciones de ajustes"]');
  await clickButton("Crear respaldo…", "main");
  keysToDialog("Guardar respaldo", "ctrl+a", { type: backupFile }, "Return");
  const created = await waitFor(pageNotice, "the backup's notice", 20000);
  if (!/^status: Respaldo creado: \d+ archivos, .+ sin comprimir\.$/.test(created)) throw new Error(`notice: ${created}`);
  if (!existsSync(backupFile)) throw new Error("no backup file");
  await shot("1-created");

  await saveSong("Después del respaldo");
  await clickButton("Elegir respaldo…", "main");
  keysToDialog("Elegir respaldo", "ctrl+l", "ctrl+a", { type: backupFile }, "Return");
  // The location entry may take the first Return for its completion list; a second one opens.
  await new Promise((resolve) => setTimeout(resolve, 500));
  try {
    keysToDialog("Elegir respaldo", "Return");
  } catch {
    // the dialog had closed already
  }
  const summary = await waitFor(
    () => browser.execute(() => Array.from(document.querySelectorAll("main p")).map((p) => p.textContent).find((t) => t.startsWith("Respaldo del "))),
    "the chosen backup",
  ).catch(async (error) => {
    await shot("2-not-chosen");
    throw new Error(`${error.message}; notice: ${await pageNotice()}`);
  });
  if (!/^Respaldo del .+ · Orlenta \d+\.\d+\.\d+\S* · 1 archivos$/.test(summary)) throw new Error(`summary: ${summary}`);
  await shot("2-chosen");

  // The program may end before WebDriver hears back from the click: the exit code tells.
  await clickButton("Restaurar y reiniciar", "main").catch(() => {});
  expectEqual(await exitCode(), "0", "exit code of the restarted program");
  await endSession();
  // The new program applies the restore while it starts; then it is ended and opened again under WebDriver.
  await waitFor(() => existsSync(path.join(library, "pre-restore/orlenta.db")) && !existsSync(path.join(library, "restore-pending")),
    "the restore applied by the restarted program", 30000);
  const relaunched = await waitFor(relaunchedProgram, "the restarted program");
  await new Promise((r) => setTimeout(r, 2000));
  process.kill(relaunched, "SIGTERM");
  await waitFor(() => !existsSync(`/proc/${relaunched}`), "the restarted program to end");

  await start(homeEnv(home));
  await toConsole();
  expectEqual(await songTitles(), ["Antes del respaldo"], "songs after the restore");
  if (!existsSync(path.join(library, "pre-restore/orlenta.db"))) throw new Error("previous library not kept");
  await shot("3-restored");
});

test("a staged restore that cannot be applied is told on the console, and the previous library stays", async () => {
  const home = path.join(tmp, "failed-restore");
  const library = path.join(home, "data/com.tamrisk.orlenta");
  mkdirSync(library, { recursive: true });
  // A staged folder on another file system: its database cannot be renamed into place.
  const elsewhere = path.join("/dev/shm", `orlenta-e2e-${process.pid}`);
  mkdirSync(elsewhere, { recursive: true });
  writeFileSync(path.join(elsewhere, "orlenta.db"), "respaldo");
  symlinkSync(elsewhere, path.join(library, "restore-pending"));
  try {
    await start(homeEnv(home));
    await toConsole();
    const toast = await waitFor(
      () => browser.execute(() => Array.from(document.querySelectorAll("button, div")).filter((e) => e.children.length === 0).map((e) => e.textContent).find((t) => t?.startsWith("No se pudo restaurar el respaldo ("))),
      "the failed restore's notice",
      20000,
    );
    if (!toast.endsWith("). Orlenta sigue usando la biblioteca anterior, sin cambios.")) throw new Error(`notice: ${toast}`);
    expectEqual(existsSync(path.join(library, "restore-pending")), false, "staged restore discarded");
    await shot("4-restore-failed");
  } finally {
    rmSync(elsewhere, { recursive: true, force: true });
  }
});

test("«Empezar de cero» sets the damaged library aside and starts empty", async () => {
  const home = path.join(tmp, "fresh");
  const library = path.join(home, "data/com.tamrisk.orlenta");
  mkdirSync(library, { recursive: true });
  const damaged = "esto no es una base de datos\n".repeat(400);
  writeFileSync(path.join(library, "orlenta.db"), damaged);
  await start(homeEnv(home));
  await browser.switchToWindow(windows.splash);
  await waitFor(() => browser.execute(() => document.querySelector('[role="status"]')?.classList.contains("text-red-400")), "the failure state");
  const button = await browser.$("button=Empezar de cero");
  await button.click();
  keysToDialog("Empezar con datos nuevos", "Return");
  await toConsole();
  expectEqual(await songTitles(), [], "an empty library");
  const aside = readdirSync(library).filter((name) => /^orlenta\.corrupt-\d+\.db$/.test(name));
  expectEqual(aside.length, 1, "damaged files set aside");
  expectEqual(readFileSync(path.join(library, aside[0]), "utf8"), damaged, "the damaged file, unchanged");
  await shot("5-fresh");
});

const ok = await runAll(reportPath, { before: openDriver, after: closeAll, file: "tests/e2e/backups.e2e.mjs" });
process.exit(ok ? 0 : 1);
