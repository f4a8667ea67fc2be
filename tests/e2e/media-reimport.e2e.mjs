// Importing into the media library a second time, through the file dialog as a person does, a set
// that holds one file the library has already, four images and a short H.264 video: the program
// reports the repeat and keeps running long after (it once died some ten seconds later).
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { inPage, tmp } from "./program.mjs";
import { browser, call, closeAll, closeButton, focusDialog, openDriver, quit as quitBy, reportFile, screenshots, shot, start, waitForChooser } from "./console.mjs";
import { solidPng as png } from "./png.mjs";

const reportPath = reportFile("media-reimport");
const set = path.join(tmp, "conjunto");
const logFile = path.join(tmp, "state/com.tamrisk.orlenta/logs/orlenta.log");
screenshots({ prefix: "media-reimport-" });

function keys(...list) {
  for (const key of list) {
    if (key.type) execFileSync("xdotool", ["type", "--delay", "20", key.type], { timeout: 15000 });
    else execFileSync("xdotool", ["key", "--delay", "80", key], { timeout: 15000 });
  }
}

async function before() {
  await openDriver();
  mkdirSync(set, { recursive: true });
  writeFileSync(path.join(set, "a-repetida.png"), png(64, 64, [10, 200, 10]));
  for (const [i, colour] of [[20, 20, 200], [200, 20, 20], [200, 200, 20], [20, 200, 200]].entries())
    writeFileSync(path.join(set, `foto-${i + 1}.png`), png(320, 180, colour));
  execFileSync("ffmpeg", ["-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "3",
    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", path.join(set, "clip.mp4")]);
}

// Chooses files in the open import dialog as a person does: into the set's folder by its path,
// then the first file, or every file, and Abrir. Each key waits until the chooser has taken in
// the one before.
async function chooseInDialog(every) {
  const dialog = focusDialog("Importar imágenes y videos");
  const typed = `${set}/`;
  keys("ctrl+l", { type: typed });
  // Enter is lost until the chooser takes in the typed path, a moment after the last key.
  await waitForChooser((chooser) => chooser.entry === typed && chooser.acceptable, "the typed path in the chooser");
  keys("Return");
  // In the folder with its files listed: the chooser then selects the first by itself.
  await waitForChooser((chooser) => chooser.folder === set && chooser.chosen[0] === path.join(set, "a-repetida.png"), "the set's files");
  execFileSync("xdotool", ["mousemove", "--window", dialog, "380", "88", "click", "1"]);
  await waitForChooser((chooser) => chooser.focus === "GtkTreeView", "the file list in hand");
  if (every) {
    keys("ctrl+a");
    await waitForChooser((chooser) => chooser.chosen.length === 6, "every file chosen");
    // A person takes a while to choose: the dialog stays open longer than the program's
    // JavaScript engine keeps an idle context.
    await new Promise((r) => setTimeout(r, 12000));
  }
  keys("Return");
}

async function importThroughDialog(every) {
  await (await browser.$("button=Importar archivos…")).click();
  await chooseInDialog(every);
}

test("the second import through the dialog reports the repeat, and the program keeps running", async () => {
  await start();
  const rail = await browser.$('nav[aria-label="Navegación principal"]');
  await (await rail.$("button=Medios")).click();
  await importThroughDialog(false);
  await waitFor(async () => (await call("list_media", {})).length === 1, "the first medium");
  await waitFor(() => browser.execute(() => !document.body.textContent.includes("Importando")), "the first import to end");
  await importThroughDialog(true);
  const opened = Date.now();
  await waitFor(async () => (await call("list_media", {})).length === 6, "the new media");
  await waitFor(() => browser.execute(() => document.body.textContent.includes("5 agregados · 1 ya estaban en la biblioteca")), "the import's notice");
  await shot("after");
  // The fault came 10 to 12.5 s after the dialog closed, with the program left alone meanwhile.
  await new Promise((r) => setTimeout(r, Math.max(0, 20000 - (Date.now() - opened))));
  expectEqual((await call("list_media", {})).length, 6, "media after the wait");
  const log = existsSync(logFile) ? readFileSync(logFile, "utf8") : "";
  if (/señal|signal/i.test(log)) throw new Error("the log names a fatal signal");
  expectEqual(await quitBy(closeButton('button[aria-label="Cerrar"]', { clickable: false })), "0", "exit code");
});

await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/media-reimport.e2e.mjs" });
