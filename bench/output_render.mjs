// Render benchmark of the output page in the real program at 1920×1080: frames per second and
// milliseconds per paint for a static lyric slide, a 300 ms crossfade, a ticker and four
// shadowed lines over an image; and how many paints an unchanged frame costs. Run it through
// bench/output_render.sh, which starts it under Xvfb.
import { inPage, openSession, startDriver } from "../tests/e2e/program.mjs";
import { fourLinesOverImage, lyricFrame, tickerFrame } from "../tests/e2e/frames.mjs";
import { canvasSize, openOutputPage, showFrame } from "../tests/e2e/outputPage.mjs";

const SECONDS = Number(process.env.ORLENTA_BENCH_SECONDS ?? 4);

// Runs in the page. Frames go straight to the page's event receiver, as the host delivers them.
// A paint starts when the canvas first resets its transform; the measuring callback, queued after
// the canvas's own, ends it within the same animation frame. Rasterising happens later, when the
// page is drawn, and shows in the frame rate.
async function measure(_shell, spec) {
  const receive = (message) => window.__orlentaShell.receive({ kind: "event", event: "live://frame", payload: message });
  const visible = document.querySelector("canvas");
  const proto = CanvasRenderingContext2D.prototype;
  const original = proto.setTransform;
  let paints = 0;
  let paintStart = null;
  const paintMs = [];
  proto.setTransform = function (...args) {
    if (this.canvas === visible && paintStart === null) {
      paintStart = performance.now();
      paints++;
    }
    return original.apply(this, args);
  };
  const stamps = [];
  let next = 0;
  let lastSwitch = -Infinity;
  await new Promise((resolve) => {
    const begin = performance.now();
    const tick = (time) => {
      if (paintStart !== null) {
        paintMs.push(performance.now() - paintStart);
        paintStart = null;
      }
      stamps.push(time);
      if (spec.mode === "alternate") receive({ frame: spec.frames[next++ % 2], transitionMs: 0 });
      if (spec.mode === "fade" && time - lastSwitch >= spec.everyMs) {
        receive({ frame: spec.frames[next++ % 2], transitionMs: spec.transitionMs });
        lastSwitch = time;
      }
      if (spec.mode === "same" && stamps.length % 10 === 0) receive({ frame: spec.frames[0], transitionMs: 300 });
      if (performance.now() - begin < spec.ms) requestAnimationFrame(tick);
      else resolve();
    };
    requestAnimationFrame(tick);
  });
  proto.setTransform = original;
  const seconds = (stamps.at(-1) - stamps[0]) / 1000;
  const sorted = [...paintMs].sort((a, b) => a - b);
  const mean = sorted.length ? sorted.reduce((a, b) => a + b, 0) / sorted.length : 0;
  return {
    fps: (stamps.length - 1) / seconds,
    paintsPerSecond: paints / seconds,
    paints,
    meanMs: mean,
    p95Ms: sorted.length ? sorted[Math.floor(sorted.length * 0.95)] : 0,
  };
}

function row(name, result) {
  const f = (n, d = 1) => n.toFixed(d).padStart(7);
  console.log(`${name.padEnd(40)} ${f(result.fps)} fps ${f(result.paintsPerSecond)} paints/s ${f(result.meanMs, 2)} ms/paint (p95 ${f(result.p95Ms, 2)})  ${result.paints} paints`);
}

const driver = await startDriver();
const browser = await openSession(driver.port);
try {
  const pictures = await openOutputPage(browser, 1920, 1080);
  const size = await canvasSize(browser);
  console.log(`canvas ${size.width}×${size.height}, ${SECONDS} s per case`);
  const run = async (name, spec) => {
    const result = await inPage(browser, measure, { ms: SECONDS * 1000, ...spec });
    if (!result.ok) throw new Error(`${name}: ${result.message}`);
    row(name, result.value);
  };
  const lyricA = lyricFrame("a");
  const lyricB = lyricFrame("b");
  await showFrame(browser, lyricA);
  await run("static lyric (resent unchanged)", { mode: "same", frames: [lyricA] });
  await run("static lyric (new frame each frame)", { mode: "alternate", frames: [lyricA, lyricB] });
  await run("crossfade 300 ms every 400 ms", { mode: "fade", frames: [lyricA, lyricB], everyMs: 400, transitionMs: 300 });
  await showFrame(browser, tickerFrame(Date.now()));
  await run("ticker over a lyric", { mode: "watch" });
  const imageA = fourLinesOverImage(pictures.photo);
  const imageB = { ...imageA, text: { ...imageA.text, slideId: "b" } };
  await showFrame(browser, imageA);
  await run("4 shadowed lines over an image (resent)", { mode: "same", frames: [imageA] });
  await run("4 shadowed lines (new frame each frame)", { mode: "alternate", frames: [imageA, imageB] });
} finally {
  await browser.deleteSession().catch(() => {});
  driver.stop();
}
