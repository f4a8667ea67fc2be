// The program as a person meets it: splash and console, appearance, shortcuts, about window,
// a damaged library and quitting. Screenshots go to $ORLENTA_E2E_SHOTS; the tests read the DOM.
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { inPage, tmp, windowsByKind } from "./program.mjs";
import { browser, clickButton, closeAll, closeButton, launch as start, openDriver, quit as quitBy, reportFile, shot, windows } from "./console.mjs";

const reportPath = reportFile("app");

const STAGES = [
  "Preparando espacio de trabajo…",
  "Abriendo biblioteca de canciones…",
  "Calentando índices de búsqueda FTS5…",
  "Detectando pantallas de salida…",
  "Inicializando motor de render…",
  "Listo · 1 pantalla detectada",
];

// Whether the main window is on the screen (boot shows it once it has succeeded): its page is
// hidden while the window is.
async function mainWindowVisible() {
  await browser.switchToWindow(windows.main);
  return browser.execute(() => document.visibilityState === "visible");
}

// Waits until boot has shown the console, then works in the main window.
async function toConsole() {
  await waitFor(mainWindowVisible, "the main window on screen", 20000);
  await waitFor(() => browser.execute(() => !!document.querySelector('nav[aria-label="Navegación principal"]')), "the console");
}

// Quits as a person would: the title bar's "Cerrar", which goes through the console's quit guard.
const quit = () => quitBy(closeButton('button[aria-label="Cerrar"]'));

// Clicks an element whose click may close its window (boot closes the splash, quitting ends the
// program) before the click command has answered: what follows checks the outcome.
async function clickClosing(selector) {
  const element = await browser.$(selector);
  await element.waitForClickable({ timeout: 5000 });
  await element.click().catch(() => {});
}

async function openSettings(page) {
  await browser.switchToWindow(windows.main);
  await clickButton("Ajustes", 'nav[aria-label="Navegación principal"]');
  await clickButton(page, 'nav[aria-label="Secciones de ajustes"]');
}

function splashState() {
  return browser.execute(() => {
    const status = document.querySelector('[role="status"]');
    return {
      logo: !!document.querySelector('svg[role="img"][aria-label="Orlenta"]'),
      status: status?.textContent ?? null,
      red: status?.classList.contains("text-red-400") ?? false,
      figure: status?.nextElementSibling?.textContent ?? null,
      buttons: Array.from(document.querySelectorAll("button")).map((b) => b.textContent),
    };
  });
}

// ---- First start of a new library ----

test("boot closes the splash and shows the console frame with rail, title bar and footer clock", async () => {
  await start();
  // Boot is quick on a new library: look at the splash if it is still there. The stages are
  // checked on the retry after a failed start below, where the splash is sure to be.
  if (windows.splash) {
    await browser.switchToWindow(windows.splash).catch(() => {});
    const seen = await splashState().catch(() => null);
    if (seen?.status) {
      await shot("1-splash");
      expectEqual(seen.logo, true, "wordmark on the splash");
      if (!["Iniciando…", ...STAGES].includes(seen.status)) throw new Error(`unexpected splash text ${seen.status}`);
    }
  }
  await toConsole();
  await waitFor(async () => !(await windowsByKind(browser)).splash, "the splash to close");
  await browser.switchToWindow(windows.main);
  const frame = await browser.execute(() => ({
    rail: Array.from(document.querySelectorAll('nav[aria-label="Navegación principal"] button')).map((b) => b.textContent),
    current: document.querySelector('nav[aria-label="Navegación principal"] [aria-current="page"]')?.textContent,
    about: !!document.querySelector('header button[aria-label="Acerca de Orlenta"] svg[aria-label="Orlenta"]'),
    pills: Array.from(document.querySelectorAll("header span.rounded-full.border")).map((s) => s.textContent),
    footer: document.querySelector("footer")?.textContent ?? "",
  }));
  expectEqual(frame.rail, ["En vivo", "Servicios", "Canciones", "Biblias", "Medios", "Temas", "Ajustes"], "rail");
  expectEqual(frame.current, "En vivo", "current view");
  expectEqual(frame.about, true, "about button with the wordmark");
  expectEqual(frame.pills, ["Preview", "Standby"], "tally pills");
  if (!/By Tamrisk\s*v1\.0\.0\s*\d{2}:\d{2}:\d{2}$/.test(frame.footer)) throw new Error(`footer: ${frame.footer}`);
  await shot("2-console");
});

test("the log file gets the start line", async () => {
  const dir = path.join(tmp, "state/com.tamrisk.orlenta/logs");
  const text = readdirSync(dir).map((name) => readFileSync(path.join(dir, name), "utf8")).join("");
  if (!text.includes("Orlenta 1.0.0 iniciado")) throw new Error(`no start line in ${dir}:\n${text.slice(0, 2000)}`);
});

test("the update check at start stays on this machine", async () => {
  const dir = path.join(tmp, "state/com.tamrisk.orlenta/logs");
  const logText = () => readdirSync(dir).map((name) => readFileSync(path.join(dir, name), "utf8")).join("");
  const text = await waitFor(() => (logText().includes("127.0.0.1:9") ? logText() : null), "the update check's log line");
  if (text.includes("tamrisk.com")) throw new Error(`the update check reached for an outside host:\n${text.slice(0, 2000)}`);
});

test("open_about twice gives one about window, and Escape closes it", async () => {
  await browser.switchToWindow(windows.main);
  for (let i = 0; i < 2; i++) {
    const answer = await inPage(browser, (shell) => shell.invoke("open_about", {}));
    expectEqual(answer, { ok: true, value: null }, "open_about");
  }
  const about = await waitFor(async () => (await windowsByKind(browser)).about, "the about window");
  const urls = [];
  for (const handle of await browser.getWindowHandles()) {
    await browser.switchToWindow(handle);
    urls.push(await browser.getUrl());
  }
  expectEqual(urls.filter((u) => u.includes("window=about")).length, 1, "about windows");
  await browser.switchToWindow(about);
  const row = (term) =>
    browser.execute((t) => Array.from(document.querySelectorAll("dt")).find((dt) => dt.textContent === t)?.nextElementSibling?.textContent, term);
  const version = await waitFor(async () => {
    const text = await row("Versión");
    return text && text !== "…" ? text : null;
  }, "the version row");
  if (!/^1\.0\.0 \([0-9a-f]{7}\)$/.test(version)) throw new Error(`version row: ${version}`);
  const built = await row("Compilación");
  if (!/^\d{1,2} de [a-z]+ de \d{4}$/.test(built)) throw new Error(`build date row: ${built}`);
  await shot("3-about");
  // The window closes while the key is still being sent, so the command itself may fail.
  await browser.keys("Escape").catch(() => {});
  await waitFor(async () => !(await windowsByKind(browser)).about, "the about window to close");
  await browser.switchToWindow(windows.main);
});

test("choosing Claro turns the console light", async () => {
  // The desktop under test is light, which the default "Sistema" follows: go dark first.
  await openSettings("Personalización");
  const palette = () => browser.execute(() => document.documentElement.getAttribute("data-theme"));
  for (const [label, theme] of [["Oscuro", "dark"], ["Claro", "light"]]) {
    await (await (await browser.$('[role="radiogroup"]')).$(`button*=${label}`)).click();
    expectEqual(await palette(), theme, `palette after ${label}`);
    await shot(`4-${theme}`);
  }
});

test("a shortcut can be rebound on the Atajos page", async () => {
  await openSettings("Atajos");
  const row = await browser.$("li*=Enviar a la salida (TAKE)");
  await (await row.$("button=+ Añadir")).click();
  await browser.keys("t");
  await waitFor(async () => (await row.$$("span.font-mono")).length === 2, "the new chip");
  const stored = await inPage(browser, (shell) => shell.invoke("get_pref", { key: "shortcuts" }));
  expectEqual(JSON.parse(stored.value).take, ["Enter", "T"], "stored take keys");
  expectEqual(await (await browser.$("button=Restaurar valores de fábrica")).isEnabled(), true, "reset enabled");
  await shot("5-shortcuts");
});

test("closing the main window goes through the quit guard and the program exits 0", async () => {
  // The about window is open too: quitting closes every window.
  await inPage(browser, (shell) => shell.invoke("open_about", {}));
  await waitFor(async () => (await windowsByKind(browser)).about, "the about window");
  expectEqual(await quit(), "0", "exit code");
});

test("the light mode and the shortcut survive a restart", async () => {
  await start();
  await toConsole();
  const theme = await browser.execute(() => document.documentElement.getAttribute("data-theme"));
  expectEqual(theme, "light", "palette after restart");
  await openSettings("Atajos");
  const chips = await waitFor(async () => {
    const texts = await browser.execute(() => {
      const row = Array.from(document.querySelectorAll("li")).find((li) => li.textContent.startsWith("Enviar a la salida (TAKE)"));
      return Array.from(row?.querySelectorAll("span.font-mono") ?? []).map((chip) => chip.firstChild.textContent);
    });
    return texts.length === 2 ? texts : null;
  }, "both TAKE keys");
  expectEqual(chips, ["Intro", "T"], "TAKE keys after restart");
  await shot("6-restart");
  expectEqual(await quit(), "0", "exit code");
});

// ---- A library that is not a database ----

test("a damaged library shows the red failure state with the recovery actions", async () => {
  const home = path.join(tmp, "damaged");
  const library = path.join(home, "data/com.tamrisk.orlenta");
  mkdirSync(library, { recursive: true });
  writeFileSync(path.join(library, "orlenta.db"), "esto no es una base de datos\n".repeat(400));
  await start({ XDG_DATA_HOME: path.join(home, "data"), XDG_STATE_HOME: path.join(home, "state") });
  expectEqual(!!windows.splash, true, "splash window");
  await browser.switchToWindow(windows.splash);
  const failed = await waitFor(async () => {
    const state = await splashState();
    return state.red ? state : null;
  }, "the failure state");
  await shot("7-damaged");
  if (!/^(La base de datos está dañada|No se pudo abrir la base de datos \(.+\))$/.test(failed.status)) throw new Error(`failure text: ${failed.status}`);
  expectEqual(failed.logo, true, "wordmark");
  expectEqual(failed.figure, "ERR", "figure");
  for (const label of ["Restaurar respaldo…", "Empezar de cero", "Abrir carpeta de datos", "Reintentar"]) {
    if (!failed.buttons.includes(label)) throw new Error(`missing ${label} in ${failed.buttons}`);
  }
  if (await mainWindowVisible()) throw new Error("the main window is shown after a failed boot");
  await browser.switchToWindow(windows.splash);

  // Without the bad file, "Reintentar" runs every stage and opens the console. The splash
  // notes each status text it shows in the shared local storage, which outlives it.
  rmSync(path.join(library, "orlenta.db"));
  await browser.execute(() => {
    const status = document.querySelector('[role="status"]');
    const seen = [];
    localStorage.removeItem("e2e.stages");
    new MutationObserver(() => {
      if (seen.at(-1) !== status.textContent) seen.push(status.textContent);
      localStorage.setItem("e2e.stages", JSON.stringify(seen));
    }).observe(status, { childList: true, characterData: true, subtree: true });
  });
  await clickClosing("button=Reintentar");
  // A picture of a stage while the splash still shows one (the run takes well under a second).
  await waitFor(async () => STAGES.includes((await splashState().catch(() => ({}))).status), "a stage on the splash", 5000, 20)
    .then(() => shot("7-stage"), () => {});
  await toConsole();
  const seen = JSON.parse(await browser.execute(() => localStorage.getItem("e2e.stages")));
  // Stages sent in one burst may show as one; the order and the last two always show.
  let at = -1;
  for (const text of seen.filter((t) => t !== "Iniciando…")) {
    const next = STAGES.indexOf(text);
    if (next <= at) throw new Error(`stage out of order: ${JSON.stringify(seen)}`);
    at = next;
  }
  expectEqual(seen.slice(-2), STAGES.slice(-2), "last stages");
  await shot("8-after-retry");
  expectEqual(await quit(), "0", "exit code");
});

const ok = await runAll(reportPath, { before: openDriver, after: closeAll, file: "tests/e2e/app.e2e.mjs" });
process.exit(ok ? 0 : 1);
