// The console's guards as an operator meets them in the real program: a double click on
// «+ Nuevo tema» makes one theme, two quick Enters in the quick song search with no service open
// make one service holding the song once, a date the back end refuses shows its notice above the
// dialog's dim layer, and a native folder chooser opens in a folder where a typed path works.
// Screenshots go to $ORLENTA_E2E_SHOTS.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { tmp } from "./program.mjs";
import { ORDER_PANEL, browser, button, call, closeAll, focusDialog, openDriver, openView, quit, reportFile, shot, start, waitForChooser } from "./console.mjs";

const reportPath = reportFile("console-guards");

const song = (title) => ({
  title, altTitle: null, authors: [], copyright: null, ccli: null, key: null, bpm: null, tags: [], notes: null,
  lyrics: `[Coro]\n${title}, coro`, verseOrder: [],
});

test("two quick Enters in the quick song search with no service open make one service with the song once", async () => {
  await call("save_song", { id: null, input: song("Cristo vive") });
  const search = await browser.$("#quick-song-search");
  await search.setValue("Cristo");
  await (await browser.$('ul[aria-label="Resultados"]').$("button*=Cristo vive")).waitForDisplayed({ timeout: 10000 });
  // Two Enters in one turn of the page: quicker than any answer of the back end.
  await browser.execute(() => {
    const field = document.getElementById("quick-song-search");
    for (let i = 0; i < 2; i++) field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
  });
  const services = await waitFor(async () => {
    const listed = await call("list_services");
    return listed.length === 1 && listed[0].itemCount === 1 ? listed : null;
  }, "one saved service with one item");
  await browser.pause(1500);
  expectEqual((await call("list_services")).map((s) => s.itemCount), [1], "services after the autosave");
  expectEqual(services.length, 1, "services");
});

test("a double click on «+ Nuevo tema» makes one theme", async () => {
  await openView("Temas");
  await (await button("+ Nuevo tema")).doubleClick();
  await waitFor(async () => (await call("list_themes")).themes.some((row) => row.name === "Tema nuevo"), "the new theme");
  await browser.pause(1000);
  const made = (await call("list_themes")).themes.filter((row) => row.name === "Tema nuevo");
  expectEqual(made.length, 1, "themes named «Tema nuevo»");
  // The button waits only while its call runs.
  await button("+ Nuevo tema", browser, 5000);
  await shot("guards-1-theme");
});

test("a date the back end refuses shows its notice above the dialog's dim layer", async () => {
  await openView("Servicios");
  await (await button("+ Nuevo servicio")).click();
  const form = await browser.$('div[role="dialog"]');
  await form.waitForDisplayed({ timeout: 5000 });
  await browser.execute(() => {
    const input = document.querySelector('div[role="dialog"] input[type="date"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, "2300-01-01");
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await (await button("Crear", form)).click();
  await waitFor(
    () => browser.execute(() => Array.from(document.querySelectorAll('main [role="status"]')).some((e) => e.textContent.includes("La fecha debe tener el formato AAAA-MM-DD"))),
    "the refusal notice",
  );
  await shot("guards-2-refused-date");
  const onTop = await browser.execute(() => {
    const notice = Array.from(document.querySelectorAll('main [role="status"]')).find((e) => e.textContent.includes("AAAA-MM-DD"));
    const box = notice.getBoundingClientRect();
    const found = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return notice.contains(found);
  });
  await browser.keys("Escape");
  expectEqual(onTop, true, "the notice is the element on top at its centre");
});

test("a folder chooser opens where a typed path can be opened, and the next one starts there", async () => {
  const folder = path.join(tmp, "himnos");
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, "Sublime gracia.txt"), "Sublime gracia del Señor\nque a un pecador salvó\n");
  await openView("Canciones");
  await (await button("Importar")).click();
  const pick = async () => {
    await (await button("Elegir carpeta…", await browser.$('[role="dialog"]'))).click();
    await waitFor(() => {
      focusDialog("Carpeta de canciones");
      return true;
    }, "the folder chooser");
  };
  await pick();
  // Straight into the location field, as a person would: no step out of "Recent" first. Enter
  // once the chooser holds the whole path chooses that folder.
  const typed = `${folder}/`;
  execFileSync("xdotool", ["key", "ctrl+l"], { timeout: 5000 });
  execFileSync("xdotool", ["type", "--delay", "5", typed], { timeout: 20000 });
  await waitForChooser((chooser) => chooser.entry === typed && chooser.acceptable, "the typed path in the chooser");
  execFileSync("xdotool", ["key", "Return"], { timeout: 5000 });
  await waitFor(async () => (await browser.execute(() => document.body.textContent)).includes(folder), "the chosen folder");
  await shot("guards-3-folder-chosen");

  // The next chooser of the same action starts in that folder: accepting it at once chooses it again.
  await (await button("Elegir otro", await browser.$('[role="dialog"]'))).click();
  await pick();
  await waitForChooser((chooser) => chooser.chosen.length === 1 && chooser.chosen[0] === folder, "the chooser in that folder");
  execFileSync("xdotool", ["key", "alt+a"], { timeout: 5000 });
  await waitFor(async () => (await browser.execute(() => document.body.textContent)).includes(folder), "the same folder again");
  await browser.keys("Escape");
  expectEqual(await quit(), "0", "exit code");
});

async function before() {
  await openDriver();
  // The update check at start stays on this machine.
  await start({ env: { ORLENTA_TEST_UPDATE_ENDPOINT: "https://127.0.0.1:9/latest.json" }, ready: ORDER_PANEL, what: "the live view" });
}

const ok = await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/console-guards.e2e.mjs" });
process.exit(ok ? 0 : 1);
