// A video on air as a person sees it: a 20 s H.264 clip whose picture shows its own time, live as a
// service item and as the quick background, on the output window and the console's Live monitor.
// It plays to its last second before it starts again, and taken again it starts from 0 on every
// view together. The time is read from screenshots: a white box in one of 20 columns for the
// second, one of 10 columns below it for the tenth.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { runAll, test, waitFor } from "./harness.mjs";
import { inPage, keepPainting, tmp, windowsByKind } from "./program.mjs";
import { browser, call, closeAll, openDriver, ORDER_PANEL, reportFile, screenshots, shot, shots, start } from "./console.mjs";
import { readPng } from "./png.mjs";

const reportPath = reportFile("video");
screenshots({ prefix: "video-" });
const clips = path.join(tmp, "clips");
const CLIP_SECONDS = 20;
let windows = {};

// The clock: the upper half of a 640 × 360 picture is black with the two boxes; the lower half is
// a moving test picture, so the file has a bitrate like a real one.
function makeClock(file) {
  const box = (w) => ["-f", "lavfi", "-i", `color=white:size=${w}x70:rate=25`];
  execFileSync("ffmpeg", [
    "-loglevel", "error", "-y",
    "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", ...box(32), ...box(64),
    "-t", String(CLIP_SECONDS),
    "-filter_complex",
    "[0]drawbox=x=0:y=0:w=640:h=180:color=black:t=fill[b];" +
      "[b][1]overlay=x='32*floor(t)':y=10:eval=frame:shortest=1[c];" +
      "[c][2]overlay=x='64*floor(10*(t-floor(t)))':y=100:eval=frame:shortest=1",
    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", file,
  ]);
}

// The lit column of a strip at height `y` (a share of the picture), or null when none clearly is.
function litColumn(png, box, y, columns) {
  const row = Math.round(box.y + y * box.height);
  const levels = Array.from({ length: columns }, (_, i) => {
    const x = Math.round(box.x + ((i + 0.5) * box.width) / columns);
    return png.rgb(x, row).reduce((a, b) => a + b, 0) / 3;
  });
  const lit = levels.map((level, i) => [level, i]).filter(([level]) => level > 160);
  return lit.length === 1 && levels.every((level, i) => i === lit[0][1] || level < 80) ? lit[0][1] : null;
}

// The clip's time shown in a screenshot, within the given box of it, or null.
function timeIn(png, box) {
  const second = litColumn(png, box, 45 / 360, 20);
  const tenth = litColumn(png, box, 135 / 360, 10);
  return second === null || tenth === null ? null : second + tenth / 10;
}

let saved = 0;
async function screenshotOf(handle) {
  await browser.switchToWindow(handle);
  await keepPainting(browser, 3000);
  // The picture is taken when asked for; encoding it takes the rest of the answer's time.
  const at = Date.now();
  const taken = Buffer.from(await browser.takeScreenshot(), "base64");
  return { at, png: readPng(taken), keep: (name) => writeFileSync(path.join(shots, `video-${name}-${++saved}.png`), taken) };
}

// The output window's picture fills its window (the clip is 16:9 like the output).
async function outputTime() {
  const { at, png, keep } = await screenshotOf(windows.output);
  return { at, time: timeIn(png, { x: 0, y: 0, width: png.width, height: png.height }), keep };
}

async function monitorTime() {
  await browser.switchToWindow(windows.main);
  const box = await browser.execute(() => {
    const r = document.querySelector("canvas[aria-label='Salida en vivo']").getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    return { x: r.x * ratio, y: r.y * ratio, width: r.width * ratio, height: r.height * ratio };
  });
  const { at, png, keep } = await screenshotOf(windows.main);
  return { at, time: timeIn(png, box), keep };
}

// Watches the output until the clip has started again twice. A pass ends where the clock went on
// to between the last reading before the start again and the first after it: the last reading
// plus the time between the two, less the second reading. A whole pass ends at 20 s.
async function watchTwoWraps(what) {
  const ends = [];
  const readings = [];
  let last = null;
  const deadline = Date.now() + (CLIP_SECONDS * 2 + 15) * 1000;
  while (ends.length < 2 && Date.now() < deadline) {
    const read = await outputTime();
    if (read.time === null) continue;
    readings.push(read.time);
    if (last !== null && read.time < last.time - 1) {
      const end = last.time + (read.at - last.at) / 1000 - read.time;
      ends.push({ last: last.time, end });
      if (end < CLIP_SECONDS - 0.7) read.keep(`${what}-early`);
    }
    last = read;
  }
  const told = () => `passes ended at ${ends.map((e) => `${e.end.toFixed(2)} s (last read ${e.last} s)`).join(", ")}; ${readings.length} readings: ${readings.join(" ")}`;
  if (ends.length < 2) throw new Error(`${what}: the clip did not start again twice; ${told()}`);
  if (ends.some((e) => e.end < CLIP_SECONDS - 0.7)) throw new Error(`${what}: a pass ended before the clip's last second; ${told()}`);
  console.log(`  ${what}: ${told()}`);
}

async function takeLive(itemTitle, cardLabel) {
  await browser.switchToWindow(windows.main);
  await (await browser.$(`//section[@aria-label="Orden del servicio"]//li[contains(., "${itemTitle}")]`)).click();
  const card = await browser.$(`section[aria-label="Diapositivas"] button[aria-label="${cardLabel}"]`);
  await card.waitForClickable({ timeout: 8000 });
  await card.doubleClick();
}

async function before() {
  await openDriver();
  mkdirSync(clips, { recursive: true });
  mkdirSync(shots, { recursive: true });
  makeClock(path.join(clips, "reloj.mp4"));
}

test("a clip live as a service item plays to its last second before it starts again, twice", async () => {
  await start();
  const imported = await inPage(browser, (shell, paths) => shell.invoke("import_media", { paths, folderId: null, onProgress: new shell.Channel(() => {}) }), [path.join(clips, "reloj.mp4")]);
  if (!imported.ok) throw new Error(imported.message);
  const [media] = imported.value.added;
  const songId = await call("save_song", {
    id: null,
    input: { title: "Cristo vive", altTitle: null, authors: [], copyright: null, ccli: null, key: null, bpm: null, tags: [], notes: null, lyrics: "[Estrofa 1]\nCristo vive", verseOrder: [] },
  });
  const header = { name: "Con vídeo", date: "2026-12-20", defaultTheme: null, notes: null };
  const service = await call("create_service", { input: header });
  await call("save_service", {
    id: service.meta.id,
    input: header,
    items: [
      { uid: "v-1", payload: { kind: "video", mediaId: media.id }, overrides: {} },
      { uid: "s-1", payload: { kind: "song", songId }, overrides: {} },
    ],
  });
  await browser.execute(() => location.reload());
  const offer = await browser.$('section[aria-label="Último servicio"]');
  await offer.waitForDisplayed({ timeout: 20000 });
  await (await offer.$("button=Abrir")).click();
  await waitFor(() => browser.execute((s) => !!document.querySelector(s), ORDER_PANEL), "the service order");
  await call("open_output", { monitorIndex: 0 });
  windows = await waitFor(async () => {
    const found = await windowsByKind(browser);
    return found.output ? found : null;
  }, "the output window");

  await takeLive("reloj", "reloj (1)");
  await waitFor(async () => (await outputTime()).time !== null, "the clip on the output", 10000);
  await browser.switchToWindow(windows.main);
  await shot("1-item-live");
  await watchTwoWraps("item");
});

test("taken again, the clip starts from 0 on the output and the Live monitor together", async () => {
  // Some seconds in, something else goes live; then the clip again.
  await waitFor(async () => ((await outputTime()).time ?? 0) > 5, "the clip past 5 s", 25000);
  await takeLive("Cristo vive", "Estrofa 1 (1)");
  await waitFor(async () => (await outputTime()).time === null, "the song on the output", 10000);
  await new Promise((r) => setTimeout(r, 1500));
  const taken = Date.now();
  await takeLive("reloj", "reloj (1)");
  const output = await waitFor(async () => {
    const read = await outputTime();
    return read.time === null ? null : read;
  }, "the clip on the output again", 10000);
  const monitor = await waitFor(async () => {
    const read = await monitorTime();
    return read.time === null ? null : read;
  }, "the clip on the Live monitor again", 10000);
  // Both started from 0 when the clip went live: neither shows more time than has passed since.
  for (const [view, read] of [["output", output], ["Live monitor", monitor]]) {
    const since = (read.at - taken) / 1000;
    if (read.time > since + 0.3) {
      read.keep("resumed");
      throw new Error(`the ${view} shows ${read.time} s of the clip ${since.toFixed(2)} s after it was taken: it went on from where it stopped`);
    }
  }
  // The two views together: the clip's time minus the wall clock, alike on both.
  const apart = [];
  for (let i = 0; i < 5; i++) {
    const a = await outputTime();
    const b = await monitorTime();
    if (a.time !== null && b.time !== null && Math.abs(a.time - b.time) < 10) apart.push(a.time - a.at / 1000 - (b.time - b.at / 1000));
  }
  apart.sort((x, y) => x - y);
  const median = apart[Math.floor(apart.length / 2)];
  if (apart.length === 0 || Math.abs(median) > 0.5) throw new Error(`the output and the Live monitor run apart: ${apart.map((d) => d.toFixed(2)).join(", ")} s`);
  console.log(`  output and Live monitor apart by ${median.toFixed(2)} s (${apart.map((d) => d.toFixed(2)).join(", ")})`);
});

test("a clip as the quick background plays to its last second before it starts again, twice", async () => {
  await browser.switchToWindow(windows.main);
  await browser.keys("Escape");
  const tile = await browser.$('div[aria-label="Imágenes y videos"] button[aria-label="reloj"]');
  await tile.waitForClickable({ timeout: 8000 });
  await tile.click();
  await waitFor(async () => (await outputTime()).time !== null, "the clip behind the output", 10000);
  await watchTwoWraps("background");
});

await runAll(reportPath, { before, after: closeAll, file: "tests/e2e/video.e2e.mjs" });
