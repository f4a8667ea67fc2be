// What one frame canvas does between React renders: waits briefly for a new frame's media,
// crossfades from a snapshot of the screen, and repaints on animation frames only while the
// picture is dirty, moving or fading. A still picture asks for no animation frame at all, so the
// web view has nothing to update. Painting errors fall back to the last good frame, else black.
import { FRAME_HEIGHT, FRAME_WIDTH, framesEqual, sameSlideNewWords, type Frame } from "./frame";
import { describeError, ThrottledLog } from "./log";
import { frameMediaSources, frameMediaWaits, inUseSources, pruneMediaCaches, rewindArrivingVideos } from "./mediaCache";
import { firstMovingLayer, layerCount, movingStrip, paintFrame, type PaintOptions } from "./painter";

export const MEDIA_WAIT_MS = 500;
export const MAX_PIXEL_RATIO = 2;
export const ERROR_LOG_INTERVAL_MS = 5000;

export interface LoopHost {
  requestFrame(callback: (time: number) => void): number;
  cancelFrame(id: number): void;
  // The monotonic clock of animation-frame timestamps.
  now(): number;
  createCanvas(): HTMLCanvasElement;
}

const browserHost: LoopHost = {
  requestFrame: (callback) => requestAnimationFrame(callback),
  cancelFrame: (id) => cancelAnimationFrame(id),
  now: () => performance.now(),
  createCanvas: () => document.createElement("canvas"),
};

type Paint = (ctx: CanvasRenderingContext2D, frame: Frame, repaint: () => void, options: PaintOptions) => boolean;

// The layers below the first moving one, kept as a picture of the canvas's pixel size.
interface StillPicture {
  canvas: HTMLCanvasElement;
  frame: Frame | null;
  layers: number;
  width: number;
  height: number;
}

// Ease in and out, quadratic.
export function fadeOpacity(progress: number): number {
  const p = Math.min(1, Math.max(0, progress));
  return p < 0.5 ? 2 * p * p : 1 - (2 - 2 * p) ** 2 / 2;
}

export function backingSize(displayed: number, ratio: number | undefined): number {
  const r = Math.min(ratio && ratio > 0 ? ratio : 1, MAX_PIXEL_RATIO);
  return Math.max(1, Math.round(displayed * r));
}

export class FrameCanvasLoop {
  #ctx: CanvasRenderingContext2D | null = null;
  #snapshot: HTMLCanvasElement | null = null;
  #still: StillPicture | null = null;
  // What the canvas holds whole, when it holds one frame's picture and nothing else.
  #onScreen: { frame: Frame; layers: number; width: number; height: number } | null = null;
  #current: Frame;
  #lastGood: Frame | null = null;
  #fade: { start: number; duration: number } | null = null;
  #dirty = true;
  #animated = false;
  #pending: { frame: Frame; cancel(): void } | null = null;
  #request: number | null = null;
  #log: ThrottledLog;
  #running = false;
  // This canvas shows the output (an output window, the console's Live monitor): a video that
  // comes into its picture starts from the beginning, wherever the window's player stood.
  onAir = false;
  readonly #repaint = () => {
    this.#forgetStill();
    this.#markDirty();
  };
  readonly #onElementError = (what: string, error: unknown) => {
    this.#log.write(`Fallo al dibujar un elemento del frame (${what}): ${describeError(error)}`);
  };

  constructor(
    private readonly canvas: HTMLCanvasElement,
    frame: Frame,
    private readonly host: LoopHost = browserHost,
    private readonly paint: Paint = paintFrame,
    wallClock: () => number = () => Date.now(),
  ) {
    this.#current = frame;
    this.#log = new ThrottledLog(ERROR_LOG_INTERVAL_MS, wallClock);
  }

  get frame(): Frame {
    return this.#current;
  }

  // False when the canvas has no 2D context: then nothing is drawn and no loop runs.
  start(): boolean {
    this.#ctx = this.canvas.getContext("2d", { alpha: false, desynchronized: true });
    if (!this.#ctx) return false;
    this.#snapshot = this.host.createCanvas();
    rewindArrivingVideos(this, this.#current, [], this.onAir);
    this.#registerSources();
    this.#running = true;
    this.#schedule();
    return true;
  }

  stop(): void {
    this.#running = false;
    this.#cancelPending();
    if (this.#request !== null) this.host.cancelFrame(this.#request);
    this.#request = null;
    inUseSources.delete(this);
    pruneMediaCaches();
  }

  resize(displayedWidth: number, displayedHeight: number, pixelRatio: number | undefined): void {
    const width = backingSize(displayedWidth, pixelRatio);
    const height = backingSize(displayedHeight, pixelRatio);
    // Assigning a size clears the canvas even when it is unchanged.
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    this.#forgetStill();
    this.#markDirty();
  }

  // A new frame. An equal one changes nothing: the console resends its picture on every change
  // of its state, and an unchanged picture costs no repaint.
  show(frame: Frame, transitionMs: number): void {
    // The same frame again while it waits for its media keeps its place (and its 500 ms limit).
    if (this.#pending && framesEqual(frame, this.#pending.frame)) return;
    const waiting = this.#pending?.frame;
    this.#cancelPending();
    if (frame === this.#current || framesEqual(frame, this.#current)) return;
    if (sameSlideNewWords(this.#current, frame)) transitionMs = 0;
    // A frame still waiting has already started its videos from the beginning.
    rewindArrivingVideos(this, frame, waiting ? [this.#current, waiting] : [this.#current], this.onAir);
    const waits = frameMediaWaits(frame);
    if (waits.length === 0) {
      this.#swap(frame, transitionMs);
      return;
    }
    let live = true;
    const timer = setTimeout(() => finish(), MEDIA_WAIT_MS);
    const finish = () => {
      if (!live) return;
      live = false;
      clearTimeout(timer);
      this.#pending = null;
      this.#swap(frame, transitionMs);
    };
    Promise.all(waits).then(finish);
    this.#pending = {
      frame,
      cancel: () => {
        live = false;
        clearTimeout(timer);
      },
    };
  }

  #cancelPending(): void {
    this.#pending?.cancel();
    this.#pending = null;
  }

  #registerSources(): void {
    inUseSources.set(this, new Set(frameMediaSources(this.#current).map((source) => source.src)));
  }

  #swap(frame: Frame, transitionMs: number): void {
    if (transitionMs > 0 && this.#snapshot) {
      this.#snapshot.width = this.canvas.width;
      this.#snapshot.height = this.canvas.height;
      this.#snapshot.getContext("2d")?.drawImage(this.canvas, 0, 0);
      this.#fade = { start: this.host.now(), duration: transitionMs };
    }
    this.#current = frame;
    this.#forgetStill();
    this.#registerSources();
    pruneMediaCaches();
    this.#markDirty();
  }

  #markDirty(): void {
    this.#dirty = true;
    this.#schedule();
  }

  // One animation frame is asked for at a time, and only while there is something to paint.
  #schedule(): void {
    if (this.#running && this.#request === null) this.#request = this.host.requestFrame(this.#tick);
  }

  readonly #tick = (time: number): void => {
    this.#request = null;
    if (this.#dirty || this.#animated || this.#fade) this.#paintNow(time);
    if (this.#dirty || this.#animated || this.#fade) this.#schedule();
  };

  #paintNow(time: number): void {
    const ctx = this.#ctx!;
    this.#dirty = false;
    ctx.globalAlpha = 1;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    try {
      let fadeEnds = false;
      if (this.#fade) {
        ctx.drawImage(this.#snapshot!, 0, 0);
        const progress = (time - this.#fade.start) / this.#fade.duration;
        ctx.globalAlpha = fadeOpacity(progress);
        fadeEnds = progress >= 1;
      }
      this.#animated = this.#paintCurrent(ctx, this.#fade === null);
      ctx.globalAlpha = 1;
      this.#lastGood = this.#current;
      if (fadeEnds) this.#fade = null;
    } catch (error) {
      this.#fail(ctx, error);
    }
  }

  // The layers that stand still come from their picture (painted once per frame, size and media
  // arrival); only the moving ones are painted again. A crossfade of a still frame, a ticker over
  // a slide or a lower third rising over it therefore cost a copy and the moving layers alone.
  #paintCurrent(ctx: CanvasRenderingContext2D, whole: boolean): boolean {
    const frame = this.#current;
    const { width, height } = this.canvas;
    const options = { onError: this.#onElementError };
    const now = Date.now();
    const split = frame.black ? 0 : firstMovingLayer(frame, now);
    const total = layerCount(frame);
    const shown = this.#onScreen;
    const same = whole && shown?.frame === frame && shown.layers === split && shown.width === width && shown.height === height;
    this.#onScreen = whole ? { frame, layers: split, width, height } : null;
    // Painting the same frame again, only the strip where something moves changes.
    const strip = same ? movingStrip(frame, split, now) : null;
    if (strip) {
      const top = Math.floor((strip.top * height) / FRAME_HEIGHT);
      const bottom = Math.ceil((strip.bottom * height) / FRAME_HEIGHT);
      ctx.save();
      ctx.beginPath();
      ctx.rect(0, top, width, bottom - top);
      ctx.clip();
    }
    try {
      return this.#paintLayers(ctx, frame, split, total, options);
    } finally {
      if (strip) ctx.restore();
    }
  }

  #paintLayers(ctx: CanvasRenderingContext2D, frame: Frame, split: number, total: number, options: PaintOptions): boolean {
    const { width, height } = this.canvas;
    let animated = false;
    if (split > 0) {
      const still = this.#stillPicture(frame, split, width, height, options);
      ctx.drawImage(still.canvas, 0, 0);
      animated = still.animated;
    }
    if (split >= total && !frame.black) return animated;
    ctx.setTransform(width / FRAME_WIDTH, 0, 0, height / FRAME_HEIGHT, 0, 0);
    return this.paint(ctx, frame, this.#repaint, { ...options, from: split }) || split < total || animated;
  }

  #stillPicture(frame: Frame, layers: number, width: number, height: number, options: PaintOptions): { canvas: HTMLCanvasElement; animated: boolean } {
    const kept = this.#still;
    if (kept && kept.frame === frame && kept.layers === layers && kept.width === width && kept.height === height) return { canvas: kept.canvas, animated: false };
    const canvas = kept?.canvas ?? this.host.createCanvas();
    const still: StillPicture = { canvas, frame: null, layers, width, height };
    this.#still = still;
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d", { alpha: false });
    if (!ctx) throw new Error("sin contexto 2D para la imagen fija");
    ctx.setTransform(width / FRAME_WIDTH, 0, 0, height / FRAME_HEIGHT, 0, 0);
    // Should the painter find movement there after all, the picture is painted anew each time.
    const animated = this.paint(ctx, frame, this.#repaint, { ...options, to: layers });
    if (!animated) still.frame = frame;
    return { canvas, animated };
  }

  #forgetStill(): void {
    if (this.#still) this.#still.frame = null;
    this.#onScreen = null;
  }

  #fail(ctx: CanvasRenderingContext2D, error: unknown): void {
    this.#forgetStill();
    this.#fade = null;
    this.#animated = false;
    ctx.globalAlpha = 1;
    if (this.#lastGood && this.#lastGood !== this.#current) {
      this.#current = this.#lastGood;
      this.#dirty = true;
    } else {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = "#000";
      ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
    }
    this.#log.write(`Fallo al dibujar un frame: ${describeError(error)}`);
  }
}
