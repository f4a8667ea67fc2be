// What one frame canvas does between React renders: waits briefly for a new frame's media,
// crossfades from a snapshot of the screen, and repaints on animation frames only while the
// picture is dirty, moving or fading. Painting errors fall back to the last good frame, else black.
import { FRAME_HEIGHT, FRAME_WIDTH, framesEqual, type Frame } from "./frame";
import { describeError, ThrottledLog } from "./log";
import { frameMediaSources, frameMediaWaits, inUseSources, pruneMediaCaches } from "./mediaCache";
import { paintFrame, type PaintOptions } from "./painter";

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
  #current: Frame;
  #lastGood: Frame | null = null;
  #fade: { start: number; duration: number } | null = null;
  #dirty = true;
  #animated = false;
  #pending: { cancel(): void } | null = null;
  #request: number | null = null;
  #log: ThrottledLog;
  readonly #repaint = () => {
    this.#dirty = true;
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
    this.#registerSources();
    this.#request = this.host.requestFrame(this.#tick);
    return true;
  }

  stop(): void {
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
    this.#dirty = true;
  }

  // A new frame. An equal one changes nothing: the console resends its picture on every change
  // of its state, and an unchanged picture costs no repaint.
  show(frame: Frame, transitionMs: number): void {
    this.#cancelPending();
    if (frame === this.#current || framesEqual(frame, this.#current)) return;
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
    this.#registerSources();
    pruneMediaCaches();
    this.#dirty = true;
  }

  readonly #tick = (time: number): void => {
    this.#request = this.host.requestFrame(this.#tick);
    if (this.#dirty || this.#animated || this.#fade) this.#paintNow(time);
  };

  #paintNow(time: number): void {
    const ctx = this.#ctx!;
    const { width, height } = this.canvas;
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
      ctx.setTransform(width / FRAME_WIDTH, 0, 0, height / FRAME_HEIGHT, 0, 0);
      this.#animated = this.paint(ctx, this.#current, this.#repaint, { onError: this.#onElementError });
      ctx.globalAlpha = 1;
      this.#lastGood = this.#current;
      if (fadeEnds) this.#fade = null;
    } catch (error) {
      this.#fail(ctx, error);
    }
  }

  #fail(ctx: CanvasRenderingContext2D, error: unknown): void {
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
