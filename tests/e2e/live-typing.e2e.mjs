// display: xorg-dummy
// Typing in the live view while a song is live, with the real keyboard and mouse (xdotool) on two
// monitors and the output open: an alert typed and shown at once goes out whole; typing into every
// text field of the tools leaves the song and the black screen as they were; and on a page too busy
// to keep up with the keys, keys that a click overtook still drive nothing.
import { execFileSync } from "node:child_process";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { ORDER_PANEL, browser, call, closeAll, endSession, launch, openDriver, reportFile, shot, showMain } from "./console.mjs";

const reportPath = reportFile("live-typing");

const ALERT = "Se busca al dueño del auto gris placa ABC-123";
const LYRICS = ["Uno", "Dos", "Tres", "Cuatro", "Cinco"].map((line, i) => `[Estrofa ${i + 1}]\n${line}`).join("\n\n");
const MESSAGE = 'textarea[aria-label="Mensaje de la alerta"]';

function x11(...args) {
  return execFileSync(args[0], args.slice(1), { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], timeout: 30000 });
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The centre of an element on the X screen: the main window's place plus the page's offset in it
// (the menu bar sits above the page).
async function onScreen(selector) {
  const found = await browser.$(selector);
  await found.waitForDisplayed({ timeout: 10000 });
  const inPage = await browser.execute((element) => {
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2, top: window.outerHeight - window.innerHeight };
  }, found);
  const [id] = x11("xdotool", "search", "--onlyvisible", "--name", "^Orlenta$").trim().split("\n");
  const place = Object.fromEntries(x11("xdotool", "getwindowgeometry", "--shell", id).split("\n").filter((l) => l.includes("=")).map((l) => l.split("=")));
  return { x: Number(place.X) + Math.round(inPage.x), y: Number(place.Y) + inPage.top + Math.round(inPage.y) };
}

async function click(selector, times = 1) {
  const { x, y } = await onScreen(selector);
  x11("xdotool", "mousemove", String(x), String(y), "click", "--repeat", String(times), "--delay", "80", "1");
}

const type = (text) => x11("xdotool", "type", "--delay", "20", text);
const tab = (id) => click(`#tools-tab-${id}`);

// The Live monitor's caption: the live slide, or "NEGRO" while black.
const liveCaption = () => browser.execute(() => document.querySelector('[data-testid="live-caption"]')?.textContent);
const fieldValue = (selector) => browser.execute((s) => document.querySelector(s)?.value ?? null, selector);

// The field ends up holding `expected` once the typed keys have arrived.
async function expectField(selector, expected) {
  await waitFor(async () => (await fieldValue(selector)) === expected, `${selector} to hold ${expected}`, 5000).catch(() => {});
  expectEqual(await fieldValue(selector), expected, selector);
}

async function expectSongLive(what) {
  expectEqual(await liveCaption(), "Estrofa 1", `Live caption ${what}`);
}

async function before() {
  await openDriver();
  x11("xrandr", "--output", "DUMMY2", "--off");
  await launch();
  await showMain(ORDER_PANEL, "the live view");
  const song = { title: "Cristo vive", altTitle: null, authors: [], copyright: null, ccli: null, key: null, bpm: null, tags: [], notes: null, lyrics: LYRICS, verseOrder: [] };
  const songId = await call("save_song", { id: null, input: song });
  const header = { name: "Culto del domingo", date: "2026-12-20", defaultTheme: null, notes: null };
  const service = await call("create_service", { input: header });
  await call("save_service", { id: service.meta.id, input: header, items: [{ uid: "s-1", payload: { kind: "song", songId }, overrides: {} }] });
  await call("set_pref", { key: "displays_config", value: JSON.stringify({ autoOpen: ["DUMMY1"] }) });
  // Started again, the program opens the projector's output and offers the last service.
  await endSession();
  await launch();
  await showMain(ORDER_PANEL, "the live view");
  await waitFor(async () => (await call("list_displays")).some((display) => display.outputOpen), "the output on the projector");
}

test("an alert typed mid-song and shown at once goes out whole; the song and black stay", async () => {
  await click('section[aria-label="Último servicio"] button');
  await click('section[aria-label="Diapositivas"] button', 2);
  await waitFor(async () => (await liveCaption()) === "Estrofa 1", "the first verse live");
  await pause(17000);
  await tab("alerts");
  await pause(1200);
  await click(MESSAGE);
  await pause(400);
  type(ALERT);
  await click("//button[normalize-space()='Mostrar']");
  await expectField(MESSAGE, ALERT);
  await shot("live-typing-1-alert");
  await expectSongLive("after the alert");
  const sent = await waitFor(
    () => browser.execute(() => document.querySelector('section[aria-label="Historial"] li p')?.getAttribute("title")),
    "the alert in the history",
  );
  expectEqual(sent, ALERT, "the alert shown");
});

test("typing into every text field of the tools while a song is live leaves the song and black alone", async () => {
  const fields = [
    [null, "#quick-song-search", "Cristo vive B", "Cristo vive B"],
    ["alerts", MESSAGE, "Bienvenidos B 2", "Bienvenidos B 2"],
    ["alerts", 'input[aria-label="Número rápido"]', "12", "12"],
    ["titles", 'input[aria-label="Nombre"]', "Pastor Juan Pérez", "Pastor Juan Pérez"],
    ["titles", 'input[aria-label="Cargo"]', "Pastor principal B", "Pastor principal B"],
    ["titles", 'input[aria-label="Título del mensaje"]', "La gracia de Dios", "La gracia de Dios"],
    ["loop", 'section[aria-label="Bucle de anuncios"] input', "45", "45"],
  ];
  for (const [panel, selector, text, expected] of fields) {
    if (panel) await tab(panel);
    await click(selector);
    x11("xdotool", "key", "ctrl+a");
    type(text);
    await expectField(selector, expected);
    await expectSongLive(`after typing into ${selector}`);
  }
  await shot("live-typing-2-fields");
  // With no field focused (a click on the item's title above the slides), keys are shortcuts again.
  await click('section[aria-label="Diapositivas"] h2');
  x11("xdotool", "key", "b");
  await waitFor(async () => (await liveCaption()) === "NEGRO", "B to black the output");
  x11("xdotool", "key", "b");
  await waitFor(async () => (await liveCaption()) === "Estrofa 1", "B to bring the song back");
});

test("on a page too busy to keep up, keys that a click overtook drive nothing", async () => {
  await tab("alerts");
  await click(MESSAGE);
  x11("xdotool", "key", "ctrl+a", "BackSpace");
  // Each key now costs the page 80 ms: typed 20 ms apart, they wait behind it, and the click
  // on «Mostrar» reaches the page before most of them.
  await browser.execute(() => {
    window.__slowKeys = () => {
      const until = performance.now() + 80;
      while (performance.now() < until);
    };
    window.addEventListener("keydown", window.__slowKeys, true);
  });
  type(ALERT);
  await click("//button[normalize-space()='Mostrar']");
  await waitFor(async () => {
    const before = await fieldValue(MESSAGE);
    await pause(1000);
    return (await fieldValue(MESSAGE)) === before;
  }, "the last keys to arrive", 30000);
  await browser.execute(() => window.removeEventListener("keydown", window.__slowKeys, true));
  await shot("live-typing-3-busy");
  const kept = await fieldValue(MESSAGE);
  if (kept === ALERT) console.log("the page kept up with every key: nothing was overtaken");
  await expectSongLive("after the overtaken keys");
});

const ok = await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/live-typing.e2e.mjs" });
process.exit(ok ? 0 : 1);
