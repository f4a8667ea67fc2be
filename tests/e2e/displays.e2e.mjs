// display: xorg-dummy
// Three monitors as an operator meets them: the displays page, an output on the second monitor,
// identifying it, and the projector unplugged and plugged in again, twenty times, while live.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { exitCode, windowsByKind } from "./program.mjs";
import { browser, clickButton, closeAll, endSession, launch, openDriver, reportFile, shot, shots, windows } from "./console.mjs";

const reportPath = reportFile("displays");
mkdirSync(shots, { recursive: true });

const OUTPUT_TITLE = "Orlenta — Salida";
const IDENTIFY_TITLE = "Orlenta — Identificar";
const LOST = "La pantalla «DUMMY1» se desconectó: su salida se cerró. Si la vuelves a conectar y está marcada «Abrir al iniciar», se reabrirá sola.";

function x11(command, ...args) {
  return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
}

function projector(on) {
  if (on) x11("xrandr", "--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0");
  else x11("xrandr", "--output", "DUMMY1", "--off");
}

// The X windows with that exact title that are on the screen: position and size on the root
// window, and their state.
function xWindows(title) {
  let ids = [];
  try {
    ids = x11("xdotool", "search", "--onlyvisible", "--name", `^${title}$`).split("\n").filter(Boolean);
  } catch {
    return []; // xdotool answers 1 when nothing matches
  }
  return ids.map((id) => {
    const geometry = Object.fromEntries(
      x11("xdotool", "getwindowgeometry", "--shell", id)
        .split("\n")
        .filter((line) => line.includes("="))
        .map((line) => line.split("=")),
    );
    return {
      x: Number(geometry.X),
      y: Number(geometry.Y),
      width: Number(geometry.WIDTH),
      height: Number(geometry.HEIGHT),
      state: x11("xprop", "-id", id, "_NET_WM_STATE"),
    };
  });
}

// Whether a window with that title exists at all, shown or hidden.
function xWindowExists(title) {
  try {
    return x11("xdotool", "search", "--name", `^${title}$`).trim() !== "";
  } catch {
    return false;
  }
}

async function onMonitor2(title, what) {
  return waitFor(() => {
    const [window] = xWindows(title);
    return window && window.x === 1920 && window.y === 0 && window.width === 1920 && window.height === 1080 ? window : null;
  }, what, 15000);
}

function rows() {
  return browser.execute(() =>
    Array.from(document.querySelectorAll('[data-testid="display-row"]')).map((row) => ({
      text: row.textContent,
      buttons: Array.from(row.querySelectorAll("button")).map((b) => b.textContent),
      marked: row.querySelector('input[type="checkbox"]').checked,
    })),
  );
}

async function rowButton(index, text) {
  const button = await browser.$(`(//li[@data-testid="display-row"])[${index + 1}]//button[normalize-space()="${text}"]`);
  await button.waitForClickable({ timeout: 5000 });
  await button.click();
}

async function toasts() {
  await browser.switchToWindow(windows.main);
  return browser.execute(() => Array.from(document.querySelectorAll('[aria-live="polite"] button')).map((b) => b.textContent));
}

// A screenshot of the whole X screen (an XWD image of the root window), kept with the others:
// the pixels of one monitor's rectangle: how many are lit and how many colours there are.
function screenRegion(name, { x, y, width, height }) {
  const image = execFileSync("xwd", ["-root", "-silent"], { maxBuffer: 256 * 1024 * 1024 });
  writeFileSync(path.join(shots, `${name}.xwd`), image);
  const field = (n) => image.readUInt32BE(n * 4);
  const [headerSize, bitsPerPixel, bytesPerLine, colours] = [field(0), field(11), field(12), field(19)];
  if (bitsPerPixel !== 24 && bitsPerPixel !== 32) throw new Error(`unexpected XWD pixel size ${bitsPerPixel}`);
  const bytes = bitsPerPixel / 8;
  const start = headerSize + colours * 12;
  // With four bytes a pixel, the unused byte comes first in most-significant-byte-first order.
  const skip = bytes === 4 && field(7) === 1 ? 1 : 0;
  const seen = new Map();
  for (let row = y; row < y + height; row++) {
    for (let column = x; column < x + width; column++) {
      const at = start + row * bytesPerLine + column * bytes + skip;
      const colour = (image[at] << 16) | (image[at + 1] << 8) | image[at + 2];
      seen.set(colour, (seen.get(colour) ?? 0) + 1);
    }
  }
  return { pixels: width * height, lit: width * height - (seen.get(0) ?? 0), colours: seen.size };
}

// The keyboard stayed with the console: a real key press (to whichever window X gives it)
// toggles black there, off and on again.
async function keyboardStaysWithTheConsole() {
  await browser.switchToWindow(windows.main);
  const black = () => browser.execute(() => document.querySelector("header")?.textContent.includes("Black"));
  const before = await black();
  for (const expected of [!before, before]) {
    x11("xdotool", "key", "b");
    await waitFor(async () => (await black()) === expected, `B to turn black ${expected ? "on" : "off"} from the keyboard`, 5000);
  }
}

async function before() {
  await openDriver();
  await launch();
  await browser.switchToWindow(windows.main);
  await waitFor(() => browser.execute(() => document.visibilityState === "visible"), "the console on screen", 20000);
  await clickButton("Ajustes", 'nav[aria-label="Navegación principal"]');
  await clickButton("Pantallas", 'nav[aria-label="Secciones de ajustes"]');
}

test("the displays page lists the three monitors in order, the first one as Principal", async () => {
  const listed = await waitFor(async () => {
    const found = await rows();
    return found.length === 3 ? found : null;
  }, "three monitors on the page");
  expectEqual(
    listed.map((row) => row.text),
    [
      "1DUMMY0Principal1920×1080 · escala 1×Abrir al iniciarIdentificarAbrir salida",
      "2DUMMY11920×1080 · escala 1×Abrir al iniciarIdentificarAbrir salida",
      "3DUMMY21920×1080 · escala 1×Abrir al iniciarIdentificarAbrir salida",
    ],
    "rows",
  );
  await shot("displays-page");
  // The title bar's quick menu lists the same monitors in the same order.
  await clickButton("Salidas", "header");
  const items = await waitFor(async () => {
    const found = await browser.execute(() => Array.from(document.querySelectorAll('[role="menuitem"]')).map((item) => item.textContent));
    return found.length ? found : null;
  }, "the Salidas menu");
  expectEqual(items, ["DUMMY01920×1080", "DUMMY11920×1080", "DUMMY21920×1080"], "menu items");
  await clickButton("Salidas", "header");
});

test("Abrir salida puts a full-screen black window on monitor 2, above the others", async () => {
  // With nothing live the console's picture is its theme's background; in black (key B) a new
  // output stays black once it has caught up, one colour over the whole monitor.
  await browser.switchToWindow(windows.main);
  await browser.execute(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
  await browser.keys(["b"]);
  await waitFor(() => browser.execute(() => document.querySelector("header")?.textContent.includes("Black")), "the console in black");
  await rowButton(1, "Abrir salida");
  const output = await onMonitor2(OUTPUT_TITLE, "the output on monitor 2");
  if (!output.state.includes("_NET_WM_STATE_FULLSCREEN")) throw new Error(`not full screen: ${output.state}`);
  if (!output.state.includes("_NET_WM_STATE_ABOVE")) throw new Error(`not kept above: ${output.state}`);
  await waitFor(async () => (await rows())[1]?.buttons.includes("Cerrar salida"), "Cerrar salida on row 2");
  const found = await windowsByKind(browser);
  if (!found.output) throw new Error("no output page");
  await browser.switchToWindow(found.output);
  expectEqual(await browser.execute(() => [window.innerWidth, window.innerHeight]), [1920, 1080], "output viewport");
  // The output page paints the picture, black until the first frame; before that page exists the
  // window shows its page's bare background. Either way one colour covers the whole monitor.
  const painted = await browser.execute(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
  await browser.switchToWindow(windows.main);
  const picture = await waitFor(() => {
    const seen = screenRegion("output-monitor-2", { x: 1920, y: 0, width: 1920, height: 1080 });
    return seen.colours === 1 && (!painted || seen.lit === 0) ? seen : null;
  }, "monitor 2 covered by the output", 15000);
  expectEqual(picture.pixels, 1920 * 1080, "pixels of monitor 2");
  if (!painted) console.log(`output page not painted yet: monitor 2 is one colour, ${picture.lit ? "not black" : "black"}`);
  // The console's monitor is not covered.
  if (screenRegion("console-monitor-1", { x: 0, y: 0, width: 1920, height: 1080 }).lit === 0) throw new Error("monitor 1 is black too");
  await keyboardStaysWithTheConsole();
});

test("Identificar shows 2 over monitor 2 and goes away by itself after 2.5 s", async () => {
  await rowButton(1, "Identificar");
  const opened = Date.now();
  await onMonitor2(IDENTIFY_TITLE, "the identify window on monitor 2");
  const found = await windowsByKind(browser);
  if (!found.identify) throw new Error("no identify page");
  await browser.switchToWindow(found.identify);
  const page = await browser.execute(() => ({ n: new URLSearchParams(location.search).get("n"), text: document.body.innerText.trim() }));
  expectEqual(page.n, "2", "the number the page is given");
  // The identify page itself draws the number; before it exists the page is empty.
  if (page.text !== "" && page.text !== "2") throw new Error(`identify shows ${page.text}`);
  // WebDriver cannot take a screenshot of the overlay's transparent page: the screen itself is kept.
  screenRegion("identify-monitor-2", { x: 1920, y: 0, width: 1920, height: 1080 });
  await browser.switchToWindow(windows.main);
  await waitFor(() => xWindows(IDENTIFY_TITLE).length === 0, "the identify window to close", 10000);
  const lived = Date.now() - opened;
  if (lived < 2400) throw new Error(`identify closed after ${lived} ms`);
  // Clicked twice quickly: the first overlay is replaced, never an error, and the last one
  // closes 2.5 s after its own creation.
  await rowButton(1, "Identificar");
  const second = Date.now();
  await rowButton(1, "Identificar");
  // The row's buttons wait while the command runs: enabled again, the new overlay is there.
  const identify = await browser.$('(//li[@data-testid="display-row"])[2]//button[normalize-space()="Identificar"]');
  await identify.waitForEnabled({ timeout: 5000 });
  await onMonitor2(IDENTIFY_TITLE, "the second identify window");
  expectEqual(xWindows(IDENTIFY_TITLE).length, 1, "identify windows");
  await waitFor(() => xWindows(IDENTIFY_TITLE).length === 0, "the second identify window to close", 10000);
  if (Date.now() - second < 2400) throw new Error("the second identify window closed early");
  expectEqual(await browser.execute(() => document.querySelector('[role="alert"]')?.textContent ?? null), null, "error box");
});

test("monitor 2 off closes its output with the notice; back on, the marked output reopens", async () => {
  const box = await browser.$('(//li[@data-testid="display-row"])[2]//input[@type="checkbox"]');
  await box.click();
  await waitFor(async () => (await rows())[1]?.marked, "Abrir al iniciar ticked");
  projector(false);
  // Until the watcher closes it, the output never shows on the console's monitor.
  const places = [];
  await waitFor(() => {
    const found = xWindows(OUTPUT_TITLE);
    places.push(...found.map((w) => `${w.x},${w.y} ${w.width}x${w.height}`));
    return !xWindowExists(OUTPUT_TITLE);
  }, "the output to close", 10000, 20);
  const elsewhere = places.filter((place) => place !== "1920,0 1920x1080");
  if (elsewhere.length) throw new Error(`the output showed at ${[...new Set(elsewhere)].join(", ")} before closing`);
  await waitFor(async () => (await toasts()).includes(LOST), "the disconnection notice", 10000);
  await waitFor(async () => (await rows()).length === 2, "two monitors on the page", 10000);
  await shot("projector-unplugged");
  projector(true);
  await onMonitor2(OUTPUT_TITLE, "the output back on monitor 2");
  // The page refreshed when the monitors changed, maybe before the output was back: detect again.
  const detect = await browser.$("button=Volver a detectar");
  await detect.click();
  // The monitor that came back may now be listed in another place: its row goes by its name.
  await waitFor(async () => (await rows()).find((row) => row.text.includes("DUMMY1"))?.buttons.includes("Cerrar salida"), "Cerrar salida again");
  await keyboardStaysWithTheConsole();
});

test("monitor 2 moved to the far right takes its output along, full screen, without a notice", async () => {
  const notices = (await toasts()).filter((text) => text === LOST).length;
  x11("xrandr", "--output", "DUMMY1", "--right-of", "DUMMY2");
  const moved = await waitFor(() => {
    const [window] = xWindows(OUTPUT_TITLE);
    return window && window.x === 5760 && window.width === 1920 && window.height === 1080 ? window : null;
  }, "the output to follow its monitor", 15000);
  if (!moved.state.includes("_NET_WM_STATE_FULLSCREEN")) throw new Error(`not full screen after the move: ${moved.state}`);
  x11("xrandr", "--output", "DUMMY1", "--right-of", "DUMMY0");
  await onMonitor2(OUTPUT_TITLE, "the output back with its monitor");
  // Earlier notices may expire meanwhile; none is added.
  const after = (await toasts()).filter((text) => text === LOST).length;
  if (after > notices) throw new Error("a move was reported as a disconnection");
});

test("the program survives twenty unplug and plug cycles with the output live", async () => {
  for (let cycle = 1; cycle <= 20; cycle++) {
    projector(false);
    await waitFor(() => !xWindowExists(OUTPUT_TITLE), `the output to close (cycle ${cycle})`, 10000);
    projector(true);
    await onMonitor2(OUTPUT_TITLE, `the output to reopen (cycle ${cycle})`);
  }
  expectEqual(xWindows(OUTPUT_TITLE).length, 1, "output windows");
  await browser.switchToWindow(windows.main);
  expectEqual((await rows()).length, 3, "monitors listed");
  // Still answering: quitting ends the program with code 0.
  const close = await browser.$('button[aria-label="Cerrar"]');
  await close.waitForClickable({ timeout: 5000 });
  await close.click().catch(() => {}); // the window may go before the click has answered
  expectEqual(await exitCode(20000), "0", "exit code");
  expectEqual(xWindows(OUTPUT_TITLE).length, 0, "output windows after quitting");
  await endSession();
});

const ok = await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/displays.e2e.mjs" });
process.exit(ok ? 0 : 1);
