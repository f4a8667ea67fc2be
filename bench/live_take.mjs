// Live console benchmark in the real program, with the console in the main window and an output
// page in a second window:
// - TAKE latency: from the TAKE click in the console to the first paint of the new slide on the
//   output's canvas (both read from the shared wall clock), p50/p95/max over many takes, alone and
//   while the console runs a 1-letter song search over a large library in a loop;
// - memory: the proportional set size (PSS) of the program and all its processes while the
//   announcement loop runs, sampled every 30 s after a minute of warm-up.
// Run it through bench/live_take.sh, which starts it under Xvfb.
import { readFileSync, realpathSync } from "node:fs";
import { waitFor } from "../tests/e2e/harness.mjs";
import { inPage, openSession, startDriver } from "../tests/e2e/program.mjs";
import { openConsole, openOutputPage, programProcesses, takeSlide } from "./console_session.mjs";

const SONGS = Number(process.env.ORLENTA_BENCH_SONGS ?? 20000);
const TAKES = Number(process.env.ORLENTA_BENCH_TAKES ?? 120);
const LOOP_MINUTES = Number(process.env.ORLENTA_BENCH_LOOP_MINUTES ?? 5);
const binary = realpathSync(process.env.ORLENTA_BIN);

let browser;
let windows = {};

async function seed() {
  const started = Date.now();
  const result = await inPage(
    browser,
    async (shell, count) => {
      const words = ["gracia", "amor", "cielo", "luz", "vida", "paz", "gloria", "santo", "rey", "fe"];
      const song = (i) => ({
        title: `Canción ${i} ${words[i % 10]}`,
        altTitle: null,
        authors: [`Autor ${i % 300}`],
        copyright: null,
        ccli: null,
        key: null,
        bpm: null,
        tags: [],
        notes: null,
        lyrics: `[Estrofa 1]\nCantaré de tu ${words[i % 10]} por siempre\nAlabaré tu ${words[(i + 3) % 10]}\n\n[Coro]\nSanto, santo es el ${words[(i + 5) % 10]}`,
        verseOrder: [],
      });
      for (let i = 0; i < count; i += 200) {
        const batch = [];
        for (let j = i; j < Math.min(count, i + 200); j++) batch.push(shell.invoke("save_song", { id: null, input: song(j) }));
        await Promise.all(batch);
      }
      const lyrics = "[Estrofa 1]\nCristo vive, ya no hay muerte\n\n[Coro]\nAleluya, aleluya";
      const first = await shell.invoke("save_song", { id: null, input: { ...song(0), title: "Cristo vive", lyrics } });
      const header = { name: "Culto de prueba", date: "2026-12-20", defaultTheme: null, notes: null };
      const service = await shell.invoke("create_service", { input: header });
      const announcement = (uid, title) => ({ uid, payload: { kind: "announcement", title, body: "Texto del anuncio", mediaId: null, layout: "text_only" }, overrides: {} });
      const items = [
        { uid: "s-1", payload: { kind: "song", songId: first }, overrides: {} },
        announcement("a-1", "Cena de jóvenes"),
        announcement("a-2", "Bautizos"),
        announcement("a-3", "Ofrenda"),
      ];
      await shell.invoke("save_service", { id: service.meta.id, input: header, items });
    },
    SONGS,
  );
  if (!result.ok) throw new Error(`seeding: ${result.message}`);
  console.log(`seeded ${SONGS} songs in ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

// The output page in a second window records, for each slide id, when it was first painted.
async function openOutput() {
  windows.output = await openOutputPage(browser);
  const hooked = await inPage(browser, (shell) => {
    const visible = document.querySelector("canvas");
    const proto = CanvasRenderingContext2D.prototype;
    const original = proto.setTransform;
    const epoch = () => performance.timeOrigin + performance.now();
    window.__painted = {};
    window.__received = {};
    let waiting = null;
    proto.setTransform = function (...args) {
      if (this.canvas === visible && waiting !== null) {
        const id = waiting;
        waiting = null;
        // Runs right after this animation frame's paint.
        queueMicrotask(() => (window.__painted[id] ??= epoch()));
      }
      return original.apply(this, args);
    };
    return shell.listen("live://frame", (event) => {
      const id = event.payload?.frame?.text?.slideId;
      if (id && !(id in window.__painted)) {
        waiting = id;
        window.__received[id] ??= epoch();
      }
    });
  });
  if (!hooked.ok) throw new Error(`output hook: ${hooked.message}`);
}

// Slides alternate, so every take changes the picture; each take's slide id is made unique by
// clearing the output's record of it before the take.
async function measureTakes(name) {
  const latencies = [];
  const relays = [];
  const paints = [];
  const labels = ["Estrofa 1 (1)", "Coro 1 (2)"];
  for (let i = 0; i < TAKES; i++) {
    const label = labels[i % 2];
    const id = `song-s-1-${i % 2}-${i % 2 === 0 ? "v1" : "c1"}-0`;
    await browser.switchToWindow(windows.output);
    await browser.execute((slideId) => {
      delete window.__painted[slideId];
      delete window.__received[slideId];
    }, id);
    await browser.switchToWindow(windows.main);
    const at = await takeSlide(browser, label);
    await browser.switchToWindow(windows.output);
    const painted = await waitFor(() => browser.execute((slideId) => window.__painted[slideId], id), `paint of ${id}`, 5000, 20);
    const received = await browser.execute((slideId) => window.__received[slideId], id);
    latencies.push(painted - at);
    relays.push(received - at);
    paints.push(painted - received);
    await new Promise((r) => setTimeout(r, 350));
  }
  const line = (label, values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const q = (p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
    console.log(`${label.padEnd(44)} p50 ${q(0.5).toFixed(1)} ms  p95 ${q(0.95).toFixed(1)} ms  max ${sorted.at(-1).toFixed(1)} ms`);
  };
  line(`${name} (${TAKES} takes)`, latencies);
  line("  of which TAKE → frame received", relays);
  line("  of which received → painted", paints);
}

// A 1-letter search over the library, again and again, from the console window.
async function heavySearch(on) {
  await browser.switchToWindow(windows.main);
  const result = await inPage(
    browser,
    (shell, start) => {
      if (!start) {
        window.__searching = false;
        return window.__searchStats;
      }
      window.__searching = true;
      window.__searchStats = { calls: 0, ms: 0, rows: 0 };
      const run = async () => {
        while (window.__searching) {
          const t = performance.now();
          const rows = await shell.invoke("search_songs", { query: "a", limit: 20000 });
          window.__searchStats.calls++;
          window.__searchStats.ms += performance.now() - t;
          window.__searchStats.rows = Array.isArray(rows) ? rows.length : 0;
        }
      };
      void run();
      return null;
    },
    on,
  );
  if (!result.ok) throw new Error(`search: ${result.message}`);
  return result.value;
}

// PSS of the program and every process it started (the web processes), in MiB.
function programPss() {
  let kib = 0;
  let count = 0;
  for (const pid of programProcesses(binary)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      kib += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      count++;
    } catch {
      // Gone meanwhile.
    }
  }
  return { mib: kib / 1024, processes: count };
}

async function measureLoop() {
  await browser.switchToWindow(windows.main);
  await (await browser.$('button[role="tab"]*=Anuncios')).click();
  await browser.execute(() => {
    const field = document.querySelector('input[type="number"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "3");
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await (await browser.$("button=▶ Iniciar bucle")).click();
  // A minute of loop first, so the baseline follows the collection of what the takes and the
  // search left behind.
  await new Promise((r) => setTimeout(r, 60000));
  const start = programPss();
  console.log(`loop of announcements at 3 s per slide, ${LOOP_MINUTES} min after 1 min of warm-up; ${start.processes} processes`);
  console.log(`  0:00  PSS ${start.mib.toFixed(1)} MiB`);
  let peak = start.mib;
  let last = start;
  for (let s = 30; s <= LOOP_MINUTES * 60; s += 30) {
    await new Promise((r) => setTimeout(r, 30000));
    last = programPss();
    peak = Math.max(peak, last.mib);
    console.log(`  ${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}  PSS ${last.mib.toFixed(1)} MiB`);
  }
  const growth = ((last.mib - start.mib) / start.mib) * 100;
  console.log(`PSS start ${start.mib.toFixed(1)} MiB, end ${last.mib.toFixed(1)} MiB (${growth >= 0 ? "+" : ""}${growth.toFixed(1)} %), peak ${peak.toFixed(1)} MiB`);
}

const driver = await startDriver();
browser = await openSession(driver.port);
try {
  windows = await openConsole(browser, seed);
  await openOutput();
  await browser.switchToWindow(windows.main);
  await measureTakes("TAKE → painted on the output");
  await heavySearch(true);
  await new Promise((r) => setTimeout(r, 1000));
  await measureTakes("TAKE → painted, 1-letter search looping");
  const stats = await heavySearch(false);
  console.log(`  search_songs "a": ${stats.calls} calls, ${(stats.ms / Math.max(1, stats.calls)).toFixed(1)} ms each, ${stats.rows} rows`);
  if (LOOP_MINUTES > 0) await measureLoop();
} finally {
  await browser.deleteSession().catch(() => {});
  driver.stop();
}
