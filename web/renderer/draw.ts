// Drawing helpers shared by the layer painters. Everything is in the logical 1920×1080 space.
import { FRAME_HEIGHT, FRAME_WIDTH, type Frame, type ResolvedTheme } from "./frame";
import type { MediaLookups } from "./mediaLookups";

export interface PaintEnv {
  ctx: CanvasRenderingContext2D;
  frame: Frame;
  theme: ResolvedTheme;
  now: number;
  repaint: () => void;
  lookups: MediaLookups;
  // A problem that does not stop the layer (an unreadable font, for instance).
  warn: (what: string, error: unknown) => void;
}

export interface Picture {
  source: CanvasImageSource;
  width: number;
  height: number;
}

// A number the layer cannot do without; anything else stops that layer alone.
export function finite(value: unknown, what: string): number {
  if (typeof value !== "number" || !Number.isFinite(value)) throw new Error(`${what} no válido: ${String(value)}`);
  return value;
}

const PROBE_FONT = "10px serif";

// Sets a canvas font. A font text the canvas cannot read would be ignored silently and the text
// drawn in whatever font came before; it is reported and replaced by the system's sans-serif.
export function setFont(env: PaintEnv, prefix: string, size: number, family: string): void {
  const { ctx } = env;
  const font = `${prefix} ${size}px ${family}`.trim();
  ctx.font = PROBE_FONT;
  const probe = ctx.font;
  ctx.font = font;
  if (ctx.font !== probe || font === probe) return;
  env.warn("fuente", new Error(`fuente ilegible: ${font}`));
  ctx.font = `${size}px sans-serif`;
}

export function cssAngleGradient(ctx: CanvasRenderingContext2D, from: string, to: string, angle: number): CanvasGradient {
  const theta = (finite(angle, "ángulo del degradado") * Math.PI) / 180;
  const dx = Math.sin(theta);
  const dy = -Math.cos(theta);
  const half = (Math.abs(FRAME_WIDTH * dx) + Math.abs(FRAME_HEIGHT * dy)) / 2;
  const gradient = ctx.createLinearGradient(960 - half * dx, 540 - half * dy, 960 + half * dx, 540 + half * dy);
  gradient.addColorStop(0, from);
  gradient.addColorStop(1, to);
  return gradient;
}

export function drawFitted(ctx: CanvasRenderingContext2D, picture: Picture, fit: string): void {
  const { width, height } = picture;
  if (!(width > 0) || !(height > 0)) return;
  const scaleX = FRAME_WIDTH / width;
  const scaleY = FRAME_HEIGHT / height;
  const scale = fit === "cover" ? Math.max(scaleX, scaleY) : Math.min(scaleX, scaleY);
  const w = width * scale;
  const h = height * scale;
  ctx.drawImage(picture.source, (FRAME_WIDTH - w) / 2, (FRAME_HEIGHT - h) / 2, w, h);
}

export function drawCoverClipped(ctx: CanvasRenderingContext2D, picture: Picture, x: number, y: number, w: number, h: number): void {
  if (!(picture.width > 0) || !(picture.height > 0)) return;
  const scale = Math.max(w / picture.width, h / picture.height);
  const dw = picture.width * scale;
  const dh = picture.height * scale;
  ctx.save();
  ctx.beginPath();
  ctx.rect(x, y, w, h);
  ctx.clip();
  ctx.drawImage(picture.source, x + (w - dw) / 2, y + (h - dh) / 2, dw, dh);
  ctx.restore();
}

export function fillRoundRect(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, radius: number): void {
  ctx.beginPath();
  if (typeof ctx.roundRect === "function") {
    ctx.roundRect(x, y, w, h, radius);
  } else {
    const r = Math.min(radius, w / 2, h / 2);
    ctx.moveTo(x + r, y);
    ctx.arcTo(x + w, y, x + w, y + h, r);
    ctx.arcTo(x + w, y + h, x, y + h, r);
    ctx.arcTo(x, y + h, x, y, r);
    ctx.arcTo(x, y, x + w, y, r);
    ctx.closePath();
  }
  ctx.fill();
}

function shadowOn(ctx: CanvasRenderingContext2D, theme: ResolvedTheme): void {
  const { blur, opacity } = theme.text.shadow;
  ctx.shadowColor = blur > 0 && opacity > 0 ? `rgba(0,0,0,${opacity / 100})` : "transparent";
  ctx.shadowBlur = blur;
  ctx.shadowOffsetX = 0;
  ctx.shadowOffsetY = Math.round(blur / 4);
}

function shadowOff(ctx: CanvasRenderingContext2D): void {
  ctx.shadowColor = "transparent";
  ctx.shadowBlur = 0;
  ctx.shadowOffsetX = 0;
  ctx.shadowOffsetY = 0;
}

// One line with the theme's outline and shadow. The stroke is twice the outline width and casts
// the shadow; the fill then covers its inner half.
export function drawStyledText(env: PaintEnv, line: string, x: number, y: number, color: string): void {
  const { ctx, theme } = env;
  const outline = theme.text.outline;
  shadowOn(ctx, theme);
  if (outline.width > 0) {
    ctx.lineWidth = 2 * outline.width;
    ctx.lineJoin = "round";
    ctx.strokeStyle = outline.color;
    ctx.strokeText(line, x, y);
    shadowOff(ctx);
  }
  ctx.fillStyle = color;
  ctx.fillText(line, x, y);
  shadowOff(ctx);
}

// Greedy filling word by word with the current font. Words are never broken; an empty paragraph
// still gives one (empty) line.
export function wrapText(ctx: CanvasRenderingContext2D, paragraphs: string[], maxWidth: number): string[] {
  const lines: string[] = [];
  for (const paragraph of paragraphs) {
    let line = "";
    for (const word of paragraph.split(/\s+/)) {
      if (word === "") continue;
      const candidate = line === "" ? word : `${line} ${word}`;
      if (line !== "" && ctx.measureText(candidate).width > maxWidth) {
        lines.push(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.push(line);
  }
  return lines;
}

export function upper(text: string): string {
  return text.toLocaleUpperCase("es");
}
