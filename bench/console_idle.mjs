// Console at rest in the real program, with the console in the main window and an output page in
// a second window:
// - CPU: the user and system time of the program and every process it started (the web
//   processes), summed over 10 s, with nothing live, with a still slide live and with an alert
//   banner live, where a picture that does not change should cost next to nothing; then with a
//   countdown live, which changes its words once a second;
// - TAKE: when the console's Live monitor paints the new slide, against when the output does
//   (both read from the shared wall clock), p50/p95/max over a series of takes.
// Run it through bench/console_idle.sh, which starts it under Xvfb.
import { execFileSync } from "node:child_process";
import { readFileSync, realpathSync } from "node:fs";
import { waitFor } from "../tests/e2e/harness.mjs";
import { inPage, openSession, startDriver } from "../tests/e2e/program.mjs";
import { openConsole, openOutputPage, programProcesses, takeSlide } from "./console_session.mjs";

const SECONDS = Number(process.env.ORLENTA_BENCH_SECONDS ?? 10);
const TAKES = Number(process.env.ORLENTA_BENCH_TAKES ?? 20);
const SETTLE_MS = 3000;
const binary = realpathSync(process.env.ORLENTA_BIN);
const ticks = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim()) || 100;

let browser;
let windows = {};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function seed() {
  const result = await inPage(browser, async (shell) => {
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
    ];
    await shell.invoke("save_service", { id: service.meta.id, input: header, items });
  });
  if (!result.ok) throw new Error(`seeding: ${result.message}`);
}

// Records, in the current page, the wall-clock time of the first paint of the canvas named `label`
// after `window.__paint.armed` is set.
function hookPaints(label) {
  return browser.execute((name) => {
    const proto = CanvasRenderingContext2D.prototype;
    const original = proto.setTransform;
    const epoch = () => performance.timeOrigin + performance.now();
    window.__paint = { armed: false, at: null };
    proto.setTransform = function (...args) {
      if (window.__paint.armed && this.canvas === document.querySelector(`canvas[aria-label='${name}']`)) {
        window.__paint.armed = false;
        // Runs right after this animation frame's paint.
        queueMicrotask(() => (window.__paint.at = epoch()));
      }
      return original.apply(this, args);
    };
  }, label);
}

function arm() {
  return browser.execute(() => {
    window.__paint.armed = true;
    window.__paint.at = null;
  });
}

async function openOutput() {
  windows.output = await openOutputPage(browser);
  await hookPaints("Salida");
  await browser.switchToWindow(windows.main);
  await hookPaints("Salida en vivo");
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

async function measureCpu(label) {
  await sleep(SETTLE_MS);
  const before = cpuTimes();
  const started = performance.now();
  await sleep(SECONDS * 1000);
  const after = cpuTimes();
  const elapsed = (performance.now() - started) / 1000;
  const byName = new Map();
  let total = 0;
  for (const [pid, now] of after) {
    const used = now.seconds - (before.get(pid)?.seconds ?? 0);
    total += used;
    byName.set(now.name, (byName.get(now.name) ?? 0) + used);
  }
  const parts = [...byName].map(([name, used]) => `${name} ${((used / elapsed) * 100).toFixed(1)} %`).join(", ");
  console.log(`${label.padEnd(34)} ${((total / elapsed) * 100).toFixed(1).padStart(6)} % of one core over ${elapsed.toFixed(1)} s  (${parts})`);
}

async function measureTakes() {
  const lags = [];
  const toMonitor = [];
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
    lags.push(monitor - output);
    toMonitor.push(monitor - at);
    await sleep(400);
  }
  const line = (label, values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const q = (p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
    console.log(`${label.padEnd(44)} p50 ${q(0.5).toFixed(1)} ms  p95 ${q(0.95).toFixed(1)} ms  max ${sorted.at(-1).toFixed(1)} ms`);
  };
  line(`TAKE → painted on the Live monitor (${TAKES})`, toMonitor);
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

// Selects the countdown item and puts its slide live with a double click on its card.
async function countdownLive() {
  await browser.execute(() => {
    const row = [...document.querySelectorAll("li, button")].reverse().find((e) => /Inicio/.test(e.textContent) && !e.closest("[aria-label=Diapositivas]"));
    row.click();
  });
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
  await countdownLive();
  await measureCpu("a countdown live (one new frame a second)");
} finally {
  await browser.deleteSession().catch(() => {});
  driver.stop();
}
