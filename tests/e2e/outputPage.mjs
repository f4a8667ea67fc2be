// The output page in the real program: opened in the main window, fed frames through the shell's
// own events, and read back from its canvas.
import { waitFor } from "./harness.mjs";
import { inPage, windowsByKind } from "./program.mjs";
import { drawPictures } from "./frames.mjs";

export const PICTURE_WIDTH = 480;
export const PICTURE_HEIGHT = 270;

// Waits for boot, then loads the output page in the main window with the given page size (the
// window is 25 pixels taller than its page).
export async function openOutputPage(browser, width, height) {
  const windows = await waitFor(async () => {
    const found = await windowsByKind(browser);
    return found.main ? found : null;
  }, "the main window");
  await browser.switchToWindow(windows.main);
  await waitFor(() => browser.execute(() => document.visibilityState === "visible"), "the main window on screen", 20000);
  await browser.setWindowRect(0, 0, width, height + 25);
  await browser.url("orlenta://app/index.html?window=output");
  await waitFor(() => browser.execute(() => document.querySelector("canvas[aria-label='Salida']")?.width > 1), "the output canvas");
  return inPage(browser, drawPictures).then((result) => result.value);
}

export async function canvasSize(browser) {
  return browser.execute(() => {
    const canvas = document.querySelector("canvas");
    return { width: canvas.width, height: canvas.height };
  });
}

// Sends a frame as the console does and waits until it has been painted (a frame waits at most
// 500 ms for its media).
export async function showFrame(browser, frame, transitionMs = 0, settleMs = 650) {
  const result = await inPage(
    browser,
    (shell, message, settle) => shell.emit("live://frame", message).then(() => new Promise((r) => setTimeout(r, settle))),
    { frame, transitionMs },
    settleMs,
  );
  if (!result.ok) throw new Error(`emit: ${result.message}`);
}

// The canvas scaled down to a small picture, as a PNG data address.
export async function canvasPicture(browser) {
  return browser.execute(
    (w, h) => {
      const small = document.createElement("canvas");
      small.width = w;
      small.height = h;
      small.getContext("2d").drawImage(document.querySelector("canvas"), 0, 0, w, h);
      return small.toDataURL("image/png");
    },
    PICTURE_WIDTH,
    PICTURE_HEIGHT,
  );
}

// Compares the canvas with a reference picture (a PNG data address) in the page: the mean
// difference per channel and the share of pixels off by more than 40 in some channel.
export async function compareCanvas(browser, reference) {
  const result = await inPage(
    browser,
    async (_shell, referenceUrl, w, h) => {
      const read = (source) => {
        const canvas = document.createElement("canvas");
        canvas.width = w;
        canvas.height = h;
        const ctx = canvas.getContext("2d");
        ctx.drawImage(source, 0, 0, w, h);
        return ctx.getImageData(0, 0, w, h).data;
      };
      const image = new Image();
      image.src = referenceUrl;
      await image.decode();
      const expected = read(image);
      const actual = read(document.querySelector("canvas"));
      let sum = 0;
      let off = 0;
      for (let i = 0; i < actual.length; i += 4) {
        let worst = 0;
        for (let c = 0; c < 3; c++) {
          const d = Math.abs(actual[i + c] - expected[i + c]);
          sum += d;
          worst = Math.max(worst, d);
        }
        if (worst > 40) off++;
      }
      const pixels = actual.length / 4;
      return { meanDifference: sum / (pixels * 3), offShare: off / pixels };
    },
    reference,
    PICTURE_WIDTH,
    PICTURE_HEIGHT,
  );
  if (!result.ok) throw new Error(`compare: ${result.message}`);
  return result.value;
}

// The brightest channel value anywhere on the canvas.
export async function brightest(browser) {
  return browser.execute(() => {
    const canvas = document.querySelector("canvas");
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const ctx = copy.getContext("2d");
    ctx.drawImage(canvas, 0, 0);
    const data = ctx.getImageData(0, 0, copy.width, copy.height).data;
    let max = 0;
    for (let i = 0; i < data.length; i += 4) max = Math.max(max, data[i], data[i + 1], data[i + 2]);
    return max;
  });
}

// Counts the animation frames in which the output canvas was painted while the page receives the
// given frame messages one after the other and for `ms` after. A paint begins by resetting the
// canvas's transform; a callback queued after the canvas's own counts each frame once.
export async function countPaints(browser, messages, ms) {
  const result = await inPage(
    browser,
    async (shell, list, wait) => {
      const visible = document.querySelector("canvas");
      const proto = CanvasRenderingContext2D.prototype;
      const original = proto.setTransform;
      let painted = false;
      let paints = 0;
      let counting = true;
      proto.setTransform = function (...args) {
        if (this.canvas === visible) painted = true;
        return original.apply(this, args);
      };
      const count = () => {
        if (painted) paints++;
        painted = false;
        if (counting) requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
      try {
        for (const message of list) await shell.emit("live://frame", message);
        await new Promise((r) => setTimeout(r, wait));
      } finally {
        counting = false;
        proto.setTransform = original;
      }
      return paints;
    },
    messages,
    ms,
  );
  if (!result.ok) throw new Error(`paints: ${result.message}`);
  return result.value;
}
