// The live console in the real program, with an output page open in a second window: a service
// with a song, a countdown and two announcements; cue and TAKE, then the output shows what the
// Live monitor shows; next, black, clear, the countdown and the announcement loop reach it.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { inPage, openSession, root, startDriver, tmp, windowsByKind } from "./program.mjs";
import { brightest, canvasPicture, compareCanvas } from "./outputPage.mjs";

const reportPath = process.argv[2] ?? path.join(root, "build/e2e-live.json");
const shots = process.env.ORLENTA_E2E_SHOTS ?? path.join(tmp, "shots");
mkdirSync(shots, { recursive: true });

// The monitor is drawn smaller than the output, so glyph edges differ a little once both are
// scaled to one size; the pictures are the same otherwise.
const MAX_MEAN_DIFFERENCE = 4;
const MAX_OFF_SHARE = 0.02;

const LYRICS = "[Estrofa 1]\nCristo vive, ya no hay muerte\n\n[Coro]\nAleluya, aleluya";

let driver;
let browser;
let windows = {};

function savePng(name, dataUrl) {
  writeFileSync(path.join(shots, `${name}.png`), Buffer.from(dataUrl.slice(dataUrl.indexOf(",") + 1), "base64"));
}

async function inMain(fn, ...args) {
  await browser.switchToWindow(windows.main);
  return fn(...args);
}

async function inOutput(fn, ...args) {
  await browser.switchToWindow(windows.output);
  return fn(...args);
}

async function seed() {
  const seeded = await inPage(browser, async (shell, lyrics) => {
    const song = { title: "Cristo vive", altTitle: null, authors: ["Marcos Witt"], copyright: null, ccli: null, key: null, bpm: null, tags: [], notes: null, lyrics, verseOrder: [] };
    const songId = await shell.invoke("save_song", { id: null, input: song });
    const header = { name: "Culto en vivo", date: "2026-12-20", defaultTheme: null, notes: null };
    const service = await shell.invoke("create_service", { input: header });
    const items = [
      { uid: "s-1", payload: { kind: "song", songId }, overrides: {} },
      { uid: "c-1", payload: { kind: "countdown", title: "Inicio", message: "Comenzamos en", target: { mode: "duration", minutes: 5 } }, overrides: {} },
      { uid: "a-1", payload: { kind: "announcement", title: "Cena de jóvenes", body: "Sábado a las 19:00", mediaId: null, layout: "text_only" }, overrides: {} },
      { uid: "a-2", payload: { kind: "announcement", title: "Bautizos", body: "Domingo 27", mediaId: null, layout: "text_only" }, overrides: {} },
    ];
    await shell.invoke("save_service", { id: service.meta.id, input: header, items });
  }, LYRICS);
  if (!seeded.ok) throw new Error(`seeding: ${seeded.message}`);
}

// The about window becomes the output window: the page is the output page, fed by the console.
async function openOutputWindow() {
  const opened = await inPage(browser, (shell) => shell.invoke("open_about", {}));
  if (!opened.ok) throw new Error(`open_about: ${opened.message}`);
  const about = await waitFor(async () => (await windowsByKind(browser)).about, "a second window");
  await browser.switchToWindow(about);
  await browser.setWindowRect(1280, 0, 640, 385).catch(() => {});
  await browser.url("orlenta://app/index.html?window=output");
  await waitFor(() => browser.execute(() => document.querySelector("canvas[aria-label='Salida']")?.width > 1), "the output canvas");
  const recording = await inPage(browser, (shell) => {
    window.__frames = [];
    // Ready again: the console answers this listener too with its current frame.
    return shell.listen("live://frame", (event) => window.__frames.push(event.payload)).then(() => shell.emit("output://ready"));
  });
  if (!recording.ok) throw new Error(`recording: ${recording.message}`);
  return about;
}

// The last frame the output received, and all of them.
const lastFrame = () => inOutput(() => browser.execute(() => window.__frames.at(-1)?.frame ?? null));
const allFrames = () => inOutput(() => browser.execute(() => window.__frames.map((message) => message.frame)));

async function outputReceives(check, what, timeoutMs = 8000) {
  return waitFor(async () => {
    const frame = await lastFrame();
    return frame && check(frame) ? frame : null;
  }, what, timeoutMs);
}

async function keys(...list) {
  await inMain(async () => {
    await browser.execute(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
    await browser.keys(list);
  });
}

async function click(selector) {
  await browser.switchToWindow(windows.main);
  const element = await browser.$(selector);
  await element.waitForExist({ timeout: 8000 });
  await element.scrollIntoView({ block: "center" });
  await element.waitForClickable({ timeout: 8000 });
  await element.click();
}

const liveCaption = () => inMain(() => browser.execute(() => document.querySelector('[data-testid="live-caption"]')?.textContent));

const monitorPictures = {};

// The output's canvas against the Live monitor's, both scaled to one small picture.
async function outputMatchesMonitor(name) {
  await new Promise((r) => setTimeout(r, 700));
  const monitor = await inMain(() =>
    browser.execute(() => {
      const small = document.createElement("canvas");
      small.width = 480;
      small.height = 270;
      small.getContext("2d").drawImage(document.querySelector("canvas[aria-label='Salida en vivo']"), 0, 0, 480, 270);
      return small.toDataURL("image/png");
    }),
  );
  savePng(`live-${name}-monitor`, monitor);
  monitorPictures[name] = monitor;
  const { meanDifference, offShare } = await inOutput(() => compareCanvas(browser, monitor));
  savePng(`live-${name}-output`, await canvasPicture(browser));
  if (meanDifference > MAX_MEAN_DIFFERENCE || offShare > MAX_OFF_SHARE) {
    throw new Error(`${name}: the output differs from the Live monitor: mean ${meanDifference.toFixed(2)}, ${(offShare * 100).toFixed(2)} % of pixels off`);
  }
  console.log(`  ${name}: mean difference ${meanDifference.toFixed(2)}, ${(offShare * 100).toFixed(2)} % of pixels off`);
  return { meanDifference, offShare };
}

async function before() {
  driver = await startDriver();
  browser = await openSession(driver.port);
  windows = await waitFor(async () => {
    const found = await windowsByKind(browser);
    return found.main ? found : null;
  }, "the main window");
  await browser.switchToWindow(windows.main);
  await waitFor(() => browser.execute(() => document.visibilityState === "visible"), "the main window on screen", 20000);
  await browser.setWindowRect(0, 0, 1280, 800).catch(() => {});
  await seed();
  // The console offers the newest service when it loads.
  await browser.execute(() => location.reload());
  const offer = await browser.$('section[aria-label="Último servicio"]');
  await offer.waitForDisplayed({ timeout: 20000 });
  await (await offer.$("button=Abrir")).click();
  await waitFor(() => browser.execute(() => document.querySelector('section[aria-label="Diapositivas"] h2')?.textContent === "Cristo vive"), "the song's slides");
  windows.output = await openOutputWindow();
}

async function after() {
  if (browser) await browser.deleteSession().catch(() => {});
  driver?.stop();
}

test("a new output shows the console's current picture: nothing live yet", async () => {
  const frame = await outputReceives(() => true, "the console's answer to output://ready");
  expectEqual([frame.text, frame.black], [null, false], "text and black");
  await outputMatchesMonitor("standby");
});

test("cue and TAKE put the slide on the output, as the Live monitor shows it", async () => {
  await click('button[aria-label="Coro 1 (2)"]');
  await click('button[aria-label="Estrofa 1 (1)"]');
  await click('button[title="Enviar Preview a Live (Enter)"]');
  await outputReceives((f) => f.text?.lines?.[0] === "Cristo vive, ya no hay muerte", "the first slide on the output");
  expectEqual(await liveCaption(), "Estrofa 1", "Live caption");
  await outputMatchesMonitor("take");
  if ((await inOutput(() => brightest(browser))) < 200) throw new Error("the output shows no text");
});

test("next steps the output to the following slide", async () => {
  await keys("ArrowRight");
  await outputReceives((f) => f.text?.lines?.[0] === "Aleluya, aleluya", "the chorus on the output");
  await outputMatchesMonitor("next");
  // The comparison tells two slides apart.
  const { meanDifference, offShare } = await inOutput(() => compareCanvas(browser, monitorPictures.take));
  if (meanDifference <= MAX_MEAN_DIFFERENCE && offShare <= MAX_OFF_SHARE) throw new Error("the chorus matches the first slide's picture");
});

test("black turns the output black and back", async () => {
  await keys("b");
  await outputReceives((f) => f.black === true, "black on the output");
  await new Promise((r) => setTimeout(r, 700));
  expectEqual(await inOutput(() => brightest(browser)), 0, "brightest channel");
  expectEqual(await liveCaption(), "NEGRO", "Live caption");
  await keys("b");
  await outputReceives((f) => f.black === false && f.text !== null, "the slide back");
  await outputMatchesMonitor("unblack");
});

test("Escape clears the text from the output and leaves the background", async () => {
  await keys("Escape");
  await outputReceives((f) => f.text === null && f.black === false, "the text cleared");
  expectEqual(await liveCaption(), "Texto limpio", "Live caption");
  await outputMatchesMonitor("cleared");
});

test("the countdown counts down on the output", async () => {
  await click('//section[@aria-label="Orden del servicio"]//li[contains(., "Inicio")]');
  const card = await browser.$('button[aria-label="Inicio (1)"]');
  await card.scrollIntoView({ block: "center" });
  await card.doubleClick();
  const first = await outputReceives((f) => f.text?.lines?.[0] === "Comenzamos en", "the countdown on the output");
  const later = await outputReceives((f) => f.text?.lines?.[0] === "Comenzamos en" && f.text.lines[1] !== first.text.lines[1], "the countdown to move", 4000);
  const seconds = (text) => text.split(":").reduce((total, part) => total * 60 + Number(part), 0);
  const [a, b] = [seconds(first.text.lines[1]), seconds(later.text.lines[1])];
  if (!(a <= 300 && b < a)) throw new Error(`countdown went from ${first.text.lines[1]} to ${later.text.lines[1]}`);
  await outputMatchesMonitor("countdown");
});

test("the announcement loop runs through the announcements on the output, and Escape stops it", async () => {
  await click('button[role="tab"]*=Anuncios');
  await browser.execute(() => {
    const field = document.querySelector('input[type="number"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "3");
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
  const started = (await allFrames()).length;
  await click("button=▶ Iniciar bucle");
  await new Promise((r) => setTimeout(r, 7000));
  const titles = (await allFrames())
    .slice(started)
    .map((f) => f.announcement?.title)
    .filter((title, i, list) => title && title !== list[i - 1]);
  expectEqual(titles.slice(0, 3), ["Cena de jóvenes", "Bautizos", "Cena de jóvenes"], "announcements in turn");
  expectEqual(await liveCaption(), "Bucle de anuncios", "Live caption");
  await outputMatchesMonitor("loop");
  await keys("Escape");
  await waitFor(async () => (await liveCaption()) === "Texto limpio", "the loop to stop");
  const count = (await allFrames()).length;
  await new Promise((r) => setTimeout(r, 3500));
  expectEqual((await allFrames()).length, count, "frames after the loop stopped");
});

const ok = await runAll(reportPath, { before, after, file: "tests/e2e/live.e2e.mjs" });
process.exit(ok ? 0 : 1);
