// Console at rest in the real program, with the console in the main window and an output window
// open full screen on the screen, as `open_output` makes it:
// - CPU: the user and system time of the program and every process it started (the web
//   processes), summed over 10 s, with nothing live, with a still slide live and with an alert
//   banner live, where a picture that does not change should cost next to nothing; then with a
//   countdown live, which changes its words once a second; then with a 1080p H.264 video live.
//   Each line gives the whole and its parts: the output's web process, the console's web process,
//   and the program's own process with the rest (it draws every window and relays the frames);
// - TAKE: when the console's Live monitor paints the new slide, against when the output does
//   (both read from the shared wall clock), p50/p95/max over a series of takes; and when the output
//   has painted it and drawn its next animation frame.
// Run it through bench/console_idle.sh, which starts it under Xvfb.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, realpathSync } from "node:fs";
import path from "node:path";
import { waitFor } from "../tests/e2e/harness.mjs";
import { inPage, openSession, startDriver, tmp, windowsByKind } from "../tests/e2e/program.mjs";
import { openConsole, programProcesses, takeSlide } from "./console_session.mjs";

const SECONDS = Number(process.env.ORLENTA_BENCH_SECONDS ?? 10);
const TAKES = Number(process.env.ORLENTA_BENCH_TAKES ?? 20);
const SETTLE_MS = 3000;
// ORLENTA_BENCH_THREADS=1: the busiest threads under each line.
const THREADS = !!process.env.ORLENTA_BENCH_THREADS;
const binary = realpathSync(process.env.ORLENTA_BIN);
const ticks = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim()) || 100;

// ORLENTA_BENCH_VIDEO=<absolute path>: a video of your own in place of the generated clip.
const OWN_VIDEO = process.env.ORLENTA_BENCH_VIDEO ? path.resolve(process.env.ORLENTA_BENCH_VIDEO) : null;
const VIDEO_NAME = OWN_VIDEO ? path.parse(OWN_VIDEO).name : "video-1080p";
const VIDEO_SECONDS = 20;

let browser;
let windows = {};
// The program's processes before the output opened; the web process that came with it is the output's.
let beforeOutput = new Set();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A 1080p H.264 clip at 30 frames a second and a bit rate of a real video: a moving test picture
// with grain, so every frame carries detail.
function makeVideo() {
  const file = path.join(tmp, `${VIDEO_NAME}.mp4`);
  execFileSync("ffmpeg", [
    "-loglevel", "error", "-y", "-f", "lavfi", "-i", `testsrc2=size=1920x1080:rate=30:duration=${VIDEO_SECONDS}`,
    "-vf", "noise=alls=12:allf=t", "-c:v", "libx264", "-preset", "veryfast", "-profile:v", "high", "-pix_fmt", "yuv420p",
    "-b:v", "8M", "-maxrate", "10M", "-bufsize", "16M", file,
  ]);
  return file;
}

async function seed() {
  const video = OWN_VIDEO ?? makeVideo();
  const result = await inPage(browser, async (shell, videoPath) => {
    const imported = await shell.invoke("import_media", { paths: [videoPath], folderId: null, onProgress: new shell.Channel(() => {}) });
    if (imported.added.length !== 1) throw new Error(`the video did not import: ${JSON.stringify(imported.failed)}`);
    const song = {
      title: "Cristo vive",
      altTitle: null,
      authors: ["Autor"],
      copyright: null,
      ccli: null,
      key: null,
      bpm: null,
      tags: [],
      notes: null,
      lyrics: "[Estrofa 1]\nCristo vive, ya no hay muerte\nAlabaré tu nombre\n\n[Coro]\nAleluya, aleluya\nSanto es el Señor",
      verseOrder: [],
    };
    const songId = await shell.invoke("save_song", { id: null, input: song });
    const header = { name: "Culto de prueba", date: "2026-12-20", defaultTheme: null, notes: null };
    const service = await shell.invoke("create_service", { input: header });
    const items = [
      { uid: "s-1", payload: { kind: "song", songId }, overrides: {} },
      { uid: "c-1", payload: { kind: "countdown", title: "Inicio", message: "Comenzamos en", target: { mode: "duration", minutes: 5 } }, overrides: {} },
      { uid: "v-1", payload: { kind: "video", mediaId: imported.added[0].id }, overrides: {} },
    ];
    await shell.invoke("save_service", { id: service.meta.id, input: header, items });
  }, video);
  if (!result.ok) throw new Error(`seeding: ${result.message}`);
}

// Records, in the current page, the wall-clock time of the first paint of the canvas named `label`
// after `window.__paint.armed` is set, and of the page's next animation frame after it (the
// paint has been drawn to the window by then, composited or not); counts that canvas's paints.
function hookPaints(label) {
  return browser.execute((name) => {
    const proto = CanvasRenderingContext2D.prototype;
    const original = proto.setTransform;
    const epoch = () => performance.timeOrigin + performance.now();
    window.__paint = { armed: false, at: null, shown: null, count: 0, frame: null };
    proto.setTransform = function (...args) {
      const mine = this.canvas === document.querySelector(`canvas[aria-label='${name}']`);
      // One paint may set the transform more than once within its animation frame.
      if (mine && document.timeline.currentTime !== window.__paint.frame) {
        window.__paint.frame = document.timeline.currentTime;
        window.__paint.count++;
      }
      if (window.__paint.armed && mine) {
        window.__paint.armed = false;
        // Runs right after this animation frame's paint.
        queueMicrotask(() => {
          window.__paint.at = epoch();
          requestAnimationFrame(() => (window.__paint.shown = epoch()));
        });
      }
      return original.apply(this, args);
    };
  }, label);
}

function arm() {
  return browser.execute(() => {
    window.__paint.armed = true;
    window.__paint.at = null;
    window.__paint.shown = null;
  });
}

// Opens the output window of the first monitor, as the operator does.
async function openOutput() {
  beforeOutput = new Set(programProcesses(binary));
  const opened = await inPage(browser, (shell) => shell.invoke("open_output", { monitorIndex: 0 }));
  if (!opened.ok) throw new Error(`open_output: ${opened.message}`);
  windows.output = await waitFor(async () => (await windowsByKind(browser)).output, "the output window");
  await browser.switchToWindow(windows.output);
  await waitFor(() => browser.execute(() => document.querySelector("canvas[aria-label='Salida']")?.width > 1), "the output canvas");
  await hookPaints("Salida");
  await browser.switchToWindow(windows.main);
  await hookPaints("Salida en vivo");
}

function outputPaints() {
  return browser.switchToWindow(windows.output).then(() => browser.execute(() => window.__paint.count)).finally(() => browser.switchToWindow(windows.main));
}

// CPU seconds used so far by each process of the program, by pid.
function cpuTimes() {
  const times = new Map();
  for (const pid of programProcesses(binary)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      times.set(pid, { name, seconds: (Number(fields[11]) + Number(fields[12])) / ticks });
    } catch {
      // Gone meanwhile.
    }
  }
  return times;
}

// CPU seconds used so far by each thread of the program's processes, by "pid/tid".
function threadTimes() {
  const times = new Map();
  for (const pid of programProcesses(binary)) {
    let tids = [];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
    for (const tid of tids) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        const thread = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
        times.set(`${pid}/${tid}`, { where: part(pid, name), thread, seconds: (Number(fields[11]) + Number(fields[12])) / ticks });
      } catch {
        // Gone meanwhile.
      }
    }
  }
  return times;
}

// The busiest threads between two readings, by part and thread name.
function busiestThreads(before, after, elapsed) {
  const byThread = new Map();
  for (const [key, now] of after) {
    const name = `${now.where}: ${now.thread}`;
    byThread.set(name, (byThread.get(name) ?? 0) + now.seconds - (before.get(key)?.seconds ?? 0));
  }
  return [...byThread].sort((a, b) => b[1] - a[1]).slice(0, 12).map(([name, used]) => `    ${((used / elapsed) * 100).toFixed(1).padStart(6)} %  ${name}`).join("\n");
}

// Which part of the program a process is: the output's web process, the console's, or the rest
// (the program's own process, which draws every window, and the network process).
function part(pid, name) {
  if (!name.startsWith("WebKitWebProces")) return "program";
  return beforeOutput.has(pid) ? "console" : "output";
}

async function measureCpu(label) {
  await sleep(SETTLE_MS);
  const before = cpuTimes();
  const threadsBefore = THREADS ? threadTimes() : null;
  const paintsBefore = await outputPaints();
  const started = performance.now();
  await sleep(SECONDS * 1000);
  const after = cpuTimes();
  const threadsAfter = THREADS ? threadTimes() : null;
  const elapsed = (performance.now() - started) / 1000;
  const paints = (await outputPaints()) - paintsBefore;
  const byPart = new Map([["output", 0], ["console", 0], ["program", 0]]);
  let total = 0;
  for (const [pid, now] of after) {
    const used = now.seconds - (before.get(pid)?.seconds ?? 0);
    total += used;
    const where = part(pid, now.name);
    byPart.set(where, byPart.get(where) + used);
  }
  const percent = (used) => `${((used / elapsed) * 100).toFixed(1)} %`;
  const parts = [...byPart].map(([where, used]) => `${where} ${percent(used)}`).join(", ");
  console.log(
    `${label.padEnd(42)} ${percent(total).padStart(8)} of one core over ${elapsed.toFixed(1)} s  (${parts}; output paints ${(paints / elapsed).toFixed(1)}/s)`,
  );
  if (THREADS) console.log(busiestThreads(threadsBefore, threadsAfter, elapsed));
}

async function measureTakes() {
  const lags = [];
  const toMonitor = [];
  const toOutput = [];
  const toShown = [];
  const labels = ["Estrofa 1 (1)", "Coro 1 (2)"];
  for (let i = 0; i < TAKES; i++) {
    await browser.switchToWindow(windows.output);
    await arm();
    await browser.switchToWindow(windows.main);
    await arm();
    const at = await takeSlide(browser, labels[i % 2]);
    const monitor = await waitFor(() => browser.execute(() => window.__paint.at), "the Live monitor's paint", 5000, 10);
    await browser.switchToWindow(windows.output);
    const output = await waitFor(() => browser.execute(() => window.__paint.at), "the output's paint", 5000, 10);
    const shown = await waitFor(() => browser.execute(() => window.__paint.shown), "the output's next frame", 5000, 10);
    lags.push(monitor - output);
    toMonitor.push(monitor - at);
    toOutput.push(output - at);
    toShown.push(shown - at);
    await sleep(400);
  }
  const line = (label, values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const q = (p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
    console.log(`${label.padEnd(44)} p50 ${q(0.5).toFixed(1)} ms  p95 ${q(0.95).toFixed(1)} ms  max ${sorted.at(-1).toFixed(1)} ms`);
  };
  line(`TAKE → painted on the Live monitor (${TAKES})`, toMonitor);
  line(`TAKE → painted on the output (${TAKES})`, toOutput);
  line("TAKE → the output's next frame after it", toShown);
  line("Live monitor's paint − output's paint", lags);
  await browser.switchToWindow(windows.main);
}

async function showBanner() {
  await (await browser.$('button[role="tab"]*=Alertas')).click();
  const message = await browser.$('textarea[aria-label="Mensaje de la alerta"]');
  await message.waitForDisplayed({ timeout: 15000 });
  await message.setValue("Padres del niño 12 favor de pasar a Cuna");
  // The default duration, 20 s, outlasts the settling and the measurement.
  await (await browser.$("button=Mostrar")).click();
  await (await browser.$('button[role="tab"]*=Control')).click();
}

// Selects the service item whose row names `title` and puts its slide live with a double click on
// its card.
async function itemLive(title) {
  await browser.execute((name) => {
    const row = [...document.querySelectorAll("li, button")].reverse().find((e) => e.textContent.includes(name) && !e.closest("[aria-label=Diapositivas]"));
    row.click();
  }, title);
  const card = await browser.$('section[aria-label="Diapositivas"] li button');
  await card.waitForDisplayed({ timeout: 5000 });
  await card.doubleClick();
}

async function clearAll() {
  await (await browser.$("button*=Limpiar todo")).click();
}

const driver = await startDriver();
browser = await openSession(driver.port);
try {
  console.log(`compositing ${process.env.WEBKIT_DISABLE_COMPOSITING_MODE ? "off" : "on (as shipped)"}`);
  windows = await openConsole(browser, seed);
  await openOutput();
  await measureCpu("nothing live");
  await measureTakes();
  await measureCpu("a still slide live");
  await clearAll();
  await showBanner();
  await measureCpu("an alert banner live");
  await clearAll();
  await itemLive("Inicio");
  await measureCpu("a countdown live (one new frame a second)");
  await clearAll();
  await itemLive(VIDEO_NAME);
  await measureCpu(OWN_VIDEO ? `${VIDEO_NAME} live` : "a 1080p H.264 video live");
} finally {
  await browser.deleteSession().catch(() => {});
  driver.stop();
}
