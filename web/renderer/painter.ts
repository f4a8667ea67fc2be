// Turns one frame into pixels on a 2D context whose transform maps the logical 1920×1080 screen
// onto the canvas. Stateless: it returns whether the picture moves and must be painted again.
// Each layer is painted on its own: one that fails is reported and the others still paint.
import { FRAME_HEIGHT, FRAME_WIDTH, type Frame } from "./frame";
import type { PaintEnv } from "./draw";
import { paintBackground, paintMedia } from "./layers";
import { mediaLookups, videoFailed } from "./mediaCache";
import type { MediaLookups } from "./mediaLookups";
import { LOWER_THIRD_INTRO_MS, paintAlerts, paintLogo, paintLowerThird, paintWatermark } from "./overlayLayers";
import { paintAnnouncement, paintSlideText } from "./textLayers";
import { describeError, renderLog } from "./log";

export interface PaintOptions {
  now?: number;
  lookups?: MediaLookups;
  // A layer that failed (and was left out) or a lesser problem inside one; `what` names it.
  onError?: (what: string, error: unknown) => void;
  // Paint only the layers from `from` up to, not including, `to` (see firstMovingLayer).
  from?: number;
  to?: number;
}

function reportToLog(what: string, error: unknown): void {
  renderLog(`Fallo al dibujar un elemento del frame (${what}): ${describeError(error)}`);
}

function layer(env: PaintEnv, what: string, paint: (env: PaintEnv) => boolean | void): boolean {
  const { ctx } = env;
  ctx.save();
  try {
    return paint(env) === true;
  } catch (error) {
    env.warn(what, error);
    return false;
  } finally {
    ctx.restore();
  }
}

interface Layer {
  what: string;
  paint: (env: PaintEnv) => boolean | void;
  // Whether the layer changes from one animation frame to the next.
  moves: (frame: Frame, now: number) => boolean;
  // The full-width strip (logical y from top to bottom) that a moving layer changes; none means
  // anywhere.
  strip?: (frame: Frame) => { top: number; bottom: number };
}

const still = () => false;
const isVideo = (source: { kind: string; src?: string } | null | undefined) => source?.kind === "video" && !videoFailed(source.src ?? "");

const background: Layer = { what: "fondo", paint: paintBackground, moves: (f) => isVideo(f.background ?? f.theme?.background) };
const logo: Layer = { what: "logo", paint: paintLogo, moves: still };
const alerts: Layer = {
  what: "alerta",
  paint: paintAlerts,
  moves: (f) => f.alerts?.mode === "ticker",
  strip: (f) => (f.alerts?.position === "top" ? { top: 0, bottom: 110 } : { top: 970, bottom: 1080 }),
};
const media: Layer = { what: "medio", paint: paintMedia, moves: (f) => isVideo(f.media) };
const announcement: Layer = { what: "anuncio", paint: paintAnnouncement, moves: still };
const slideText: Layer = { what: "texto", paint: paintSlideText, moves: still };
const lowerThird: Layer = {
  what: "rótulo",
  paint: paintLowerThird,
  moves: (f, now) => !!f.lowerThird && !(now - f.lowerThird.startedAt >= LOWER_THIRD_INTRO_MS),
  // The tallest card starts at y 750 and the band's line at 840; both only move downwards.
  strip: () => ({ top: 700, bottom: 1080 }),
};
const watermark: Layer = { what: "marca de agua", paint: paintWatermark, moves: still };

// The layers of a frame from the bottom up. In logo mode only the background, the logo and the
// alert show; an announcement takes the place of the slide text.
function frameLayers(frame: Frame): Layer[] {
  if (frame.black) return [];
  if (frame.props?.kind === "logo") return [background, logo, alerts];
  const layers = [background, media, frame.announcement ? announcement : slideText, lowerThird];
  if (frame.props?.kind === "watermark") layers.push(watermark);
  layers.push(alerts);
  return layers;
}

export function layerCount(frame: Frame): number {
  return frameLayers(frame).length;
}

// The index of the lowest layer that moves now, or the layer count when nothing does. The layers
// below it look the same at every animation frame, so a canvas may keep them as a picture.
export function firstMovingLayer(frame: Frame, now: number): number {
  const layers = frameLayers(frame);
  const index = layers.findIndex((layer) => layer.moves(frame, now));
  return index < 0 ? layers.length : index;
}

// The strip that the layers from `from` up change between two animation frames of one frame, or
// null when that may be anywhere (a video).
export function movingStrip(frame: Frame, from: number, now: number): { top: number; bottom: number } | null {
  let top = Number.POSITIVE_INFINITY;
  let bottom = Number.NEGATIVE_INFINITY;
  for (const layer of frameLayers(frame).slice(from)) {
    if (!layer.moves(frame, now)) continue;
    if (!layer.strip) return null;
    const strip = layer.strip(frame);
    top = Math.min(top, strip.top);
    bottom = Math.max(bottom, strip.bottom);
  }
  return top < bottom ? { top, bottom } : null;
}

export function paintFrame(ctx: CanvasRenderingContext2D, frame: Frame, repaint: () => void, options: PaintOptions = {}): boolean {
  if (frame.black) {
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    return false;
  }
  const env: PaintEnv = {
    ctx,
    frame,
    theme: frame.theme,
    now: options.now ?? Date.now(),
    repaint,
    lookups: options.lookups ?? mediaLookups,
    warn: options.onError ?? reportToLog,
  };
  ctx.textBaseline = "middle";
  const layers = frameLayers(frame);
  let animated = false;
  for (const entry of layers.slice(options.from ?? 0, options.to ?? layers.length)) {
    if (layer(env, entry.what, entry.paint)) animated = true;
  }
  return animated;
}
