// Turns one frame into pixels on a 2D context whose transform maps the logical 1920×1080 screen
// onto the canvas. Stateless: it returns whether the picture moves and must be painted again.
// Each layer is painted on its own: one that fails is reported and the others still paint.
import { FRAME_HEIGHT, FRAME_WIDTH, type Frame } from "./frame";
import type { PaintEnv } from "./draw";
import { paintBackground, paintMedia } from "./layers";
import { mediaLookups } from "./mediaCache";
import type { MediaLookups } from "./mediaLookups";
import { paintAlerts, paintLogo, paintLowerThird, paintWatermark } from "./overlayLayers";
import { paintAnnouncement, paintSlideText } from "./textLayers";
import { describeError, renderLog } from "./log";

export interface PaintOptions {
  now?: number;
  lookups?: MediaLookups;
  // A layer that failed (and was left out) or a lesser problem inside one; `what` names it.
  onError?: (what: string, error: unknown) => void;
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
  const backgroundMoves = layer(env, "fondo", paintBackground);
  if (frame.props?.kind === "logo") {
    layer(env, "logo", paintLogo);
    const ticker = layer(env, "alerta", paintAlerts);
    return ticker || backgroundMoves;
  }
  const mediaMoves = layer(env, "medio", paintMedia);
  if (frame.announcement) layer(env, "anuncio", paintAnnouncement);
  else layer(env, "texto", paintSlideText);
  const intro = layer(env, "rótulo", paintLowerThird);
  if (frame.props?.kind === "watermark") layer(env, "marca de agua", paintWatermark);
  const ticker = layer(env, "alerta", paintAlerts);
  return backgroundMoves || mediaMoves || intro || ticker;
}
