// A Bible translation installed through the UI, as an operator does it: "Biblias" shows the empty
// state, "Importar una Biblia…" opens "Traducciones", the zipped Reina-Valera 1909 is chosen in the
// native file chooser, reviewed, imported with progress and the done line, and "Jn 3:16" then finds
// the verse. A second import of the same code warns first and replaces the translation.
// Skipped when the shared Bible files are absent. Screenshots go to $ORLENTA_E2E_SHOTS.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { exitCode, inPage, openSession, root, startDriver, testdataDir, tmp, windowsByKind } from "./program.mjs";

const reportPath = process.argv[2] ?? path.join(root, "build/e2e-bibles-import.json");
const shots = process.env.ORLENTA_E2E_SHOTS ?? path.join(tmp, "shots");
mkdirSync(shots, { recursive: true });
const rv1909 = path.join(testdataDir(), "bibles-full/rv1909.zefania.zip");
const JOHN_3_16 = "Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito, para que todo aquel que en él cree, no se pierda, mas tenga vida eterna.";

let driver;
let browser;

async function shot(name) {
  await browser.saveScreenshot(path.join(shots, `${name}.png`)).catch((error) => console.log(`screenshot ${name}: ${error.message}`));
}

async function start() {
  browser = await openSession(driver.port);
  const windows = await waitFor(async () => {
    const found = await windowsByKind(browser);
    return found.main ? found : null;
  }, "the main window");
  await browser.switchToWindow(windows.main);
  await waitFor(() => browser.execute(() => document.visibilityState === "visible"), "the main window on screen", 20000);
  await waitFor(() => browser.execute(() => !!document.querySelector('nav[aria-label="Navegación principal"]')), "the console");
}

async function button(text, scope = browser) {
  const found = await scope.$(`button=${text}`);
  await found.waitForClickable({ timeout: 10000 });
  return found;
}

const dialog = () => browser.$('div[role="dialog"]');
const dialogText = () => browser.execute(() => document.querySelector('div[role="dialog"]')?.textContent ?? "");

// Picks a file in the native chooser titled `title`: the location field takes the whole path.
async function chooseFile(title, file) {
  await waitFor(() => {
    const found = execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", `^${title}$`], { timeout: 15000 }).toString().trim().split("\n");
    execFileSync("xdotool", ["windowfocus", "--sync", found.at(-1)], { timeout: 5000 });
    // Out of the recent files into a folder, then the location field; "_Abrir" takes the typed path.
    execFileSync("xdotool", ["key", "alt+Home"], { timeout: 5000 });
    execFileSync("xdotool", ["key", "ctrl+l"], { timeout: 5000 });
    execFileSync("xdotool", ["type", "--delay", "5", file], { timeout: 20000 });
    execFileSync("sleep", ["0.5"]);
    execFileSync("xdotool", ["key", "alt+a"], { timeout: 5000 });
    return true;
  }, `the chooser «${title}»`);
}

// Records every text the import's status line shows, so that short-lived progress is seen.
const watchStatus = () =>
  browser.execute(() => {
    window.__importStatus = [];
    const note = () => {
      const value = document.querySelector('section[aria-label="Importar traducción"] [role="status"]')?.textContent;
      if (value && window.__importStatus.at(-1) !== value) window.__importStatus.push(value);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
const seenStatus = () => browser.execute(() => window.__importStatus);

// From "Elegir archivo…" to the done line, with the code and name typed in the review.
async function importThroughDialog(fields, warning) {
  await (await button("Elegir archivo…", await dialog())).click();
  await chooseFile("Archivo de Biblia", rv1909);
  await waitFor(async () => (await dialogText()).includes("Formato detectado: Zefania XML · 31,102 versículos · 66 libros"), "the review").catch(async (error) => {
    await shot("bible-import-no-review");
    throw new Error(`${error.message}; dialog: ${await dialogText()}`);
  });
  for (const [placeholder, value] of Object.entries(fields)) await (await (await dialog()).$(`[placeholder^="${placeholder}"]`)).setValue(value);
  expectEqual((await dialogText()).includes("Ya existe una traducción con el código RV1909: se reemplazará."), warning, "replace warning");
  await shot(warning ? "bible-import-3-review-again" : "bible-import-1-review");
  await watchStatus();
  await (await button("Importar", await dialog())).click();
  await (await (await dialog()).$("button=Listo")).waitForDisplayed({ timeout: 30000 });
  const seen = await seenStatus();
  const counts = seen.slice(1, -1).map((line) => line.match(/^Importando ([\d,]+) de 31,102 versículos…$/));
  if (seen[0] !== "Leyendo archivo…" || seen.at(-1) !== "RV1909: 31,102 versículos en 66 libros." || counts.some((match) => !match))
    throw new Error(`status seen: ${JSON.stringify(seen)}`);
  console.log(`progress lines seen: ${counts.length}`);
}

async function searchFinds(input, check, what) {
  await (await browser.$('input[aria-label="Buscar en la Biblia"]')).setValue(input);
  await waitFor(async () => check(await browser.execute(() => document.querySelector('aside[aria-label="Buscar pasaje"]')?.textContent ?? "")), what);
}

const rows = () => browser.execute(() => Array.from(document.querySelectorAll('div[role="dialog"] li')).map((li) => li.textContent));

async function before() {
  driver = await startDriver();
}

async function after() {
  if (browser) {
    const close = await browser.$('header button[aria-label="Cerrar"]').catch(() => null);
    await close?.click().catch(() => {});
    await exitCode().catch(() => {});
    await browser.deleteSession().catch(() => {});
  }
  driver?.stop();
}

const present = existsSync(rv1909);
if (!present) console.log(`skipped: ${rv1909} absent`);

test("the zipped RV1909 is imported from the empty Bibles screen with progress, and Jn 3:16 finds the verse", async () => {
  if (!present) return;
  await start();
  await (await (await browser.$('nav[aria-label="Navegación principal"]')).$("button*=Biblias")).click();
  await (await browser.$("h2=Aún no hay biblias")).waitForDisplayed({ timeout: 10000 });
  await (await button("Importar una Biblia…")).click();
  await (await dialog()).waitForDisplayed({ timeout: 5000 });
  await importThroughDialog({ Código: "rv-1909", Nombre: "Reina-Valera 1909" }, false);
  const listed = await rows();
  expectEqual(listed.length, 1, "installed rows");
  if (!listed[0].includes("Reina-Valera 1909 RV1909") || !listed[0].includes("31,102 versículos · 66 libros · es · Zefania XML")) throw new Error(`rows: ${JSON.stringify(listed)}`);
  await shot("bible-import-2-done");
  await (await button("Listo", await dialog())).click();
  await waitFor(async () => !(await browser.execute(() => !!document.querySelector('div[role="dialog"]'))), "the dialog closed");
  expectEqual(await browser.execute(() => document.querySelector('select[aria-label="Traducción"]')?.value), "RV1909", "current translation");
  await searchFinds("Jn 3:16", (text) => text.includes("Juan 3:16") && text.includes(JOHN_3_16), "Jn 3:16 found");
});

test("importing the same code again warns first and replaces the translation", async () => {
  if (!present) return;
  await (await button("Traducciones…")).click();
  await (await dialog()).waitForDisplayed({ timeout: 5000 });
  await importThroughDialog({ Código: "RV1909", Nombre: "Reina-Valera (otra vez)", Copyright: "Dominio público" }, true);
  const listed = await rows();
  expectEqual(listed.length, 1, "installed rows");
  if (!listed[0].includes("Reina-Valera (otra vez)") || !listed[0].includes("Dominio público")) throw new Error(`rows: ${JSON.stringify(listed)}`);
  await shot("bible-import-4-replaced");
  await (await button("Listo", await dialog())).click();
  await searchFinds("Jn 3:16", (text) => text.includes(JOHN_3_16), "Jn 3:16 found again");
  await searchFinds("unigénito", (text) => /[1-9]\d* resultados de texto/.test(text), "words found");
  const installed = await inPage(browser, (shell) => shell.invoke("list_bible_translations", {}));
  expectEqual(installed.value.map((t) => [t.code, t.name, t.verses, t.copyright]), [["RV1909", "Reina-Valera (otra vez)", 31102, "Dominio público"]], "translations");
});

await runAll(reportPath, { before, after, file: "tests/e2e/bibles-import.e2e.mjs" });
