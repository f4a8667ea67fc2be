// Lower third, logo and watermark, alerts.
import { FRAME_HEIGHT, FRAME_WIDTH, type Branding } from "./frame";
import { fillRoundRect, finite, setFont, type PaintEnv } from "./draw";

export const LOWER_THIRD_INTRO_MS = 450;
const TICKER_SPEED = 170; // px per second

interface Row {
  text: string;
  prefix: string;
  size: number;
  color: string;
  height: number;
}

function nonEmpty(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "";
}

// Returns true while the intro runs.
export function paintLowerThird(env: PaintEnv): boolean {
  const overlay = env.frame.lowerThird;
  if (!overlay) return false;
  const { ctx } = env;
  const colors = env.frame.branding.colors;
  const family = env.theme.text.fontFamily;
  const progress = Math.min(1, Math.max(0, (env.now - finite(overlay.startedAt, "inicio del rótulo")) / LOWER_THIRD_INTRO_MS));
  const eased = 1 - (1 - progress) ** 3;
  ctx.globalAlpha = eased;
  ctx.translate(0, (1 - eased) * 40);

  const rows: Row[] = [{ text: String(overlay.name), prefix: "800", size: 62, color: "#FFFFFF", height: 76 }];
  if (nonEmpty(overlay.role)) rows.push({ text: overlay.role, prefix: "600", size: 38, color: colors.secondary, height: 50 });
  if (nonEmpty(overlay.title)) rows.push({ text: overlay.title, prefix: "italic 500", size: 36, color: colors.primary, height: 48 });
  const boxHeight = rows.reduce((sum, row) => sum + row.height, 0) + 2 * 30;

  let top: number;
  let textLeft: number;
  if (overlay.style === "band") {
    top = FRAME_HEIGHT - boxHeight;
    textLeft = 144;
    ctx.fillStyle = colors.primary;
    ctx.fillRect(0, top, FRAME_WIDTH, boxHeight);
    ctx.fillStyle = colors.panel;
    ctx.fillRect(0, top - 6, FRAME_WIDTH, 6);
  } else {
    top = FRAME_HEIGHT - boxHeight - 96;
    textLeft = 166;
    let widest = 0;
    for (const row of rows) {
      setFont(env, row.prefix, row.size, family);
      widest = Math.max(widest, ctx.measureText(row.text).width);
    }
    ctx.fillStyle = colors.panel + "E0";
    fillRoundRect(ctx, 96, top, Math.min(1728, widest + 2 * 48 + 22), boxHeight, 14);
    ctx.fillStyle = colors.primary;
    ctx.fillRect(96, top + 14, 12, boxHeight - 28);
  }

  ctx.textAlign = "left";
  let y = top + 30;
  for (const row of rows) {
    setFont(env, row.prefix, row.size, family);
    ctx.fillStyle = overlay.style === "band" ? colors.panel : row.color;
    ctx.fillText(row.text, textLeft, y + row.height / 2, FRAME_WIDTH - textLeft - 96);
    y += row.height;
  }
  return progress < 1;
}

export function watermarkRect(logo: NonNullable<Branding["logo"]>): { x: number; y: number; w: number; h: number } {
  const { position } = logo.display;
  const w = (FRAME_WIDTH * finite(logo.display.size, "tamaño del logo")) / 100;
  const aspect = finite(logo.aspect, "proporción del logo");
  if (!(aspect > 0)) throw new Error(`proporción del logo no válida: ${aspect}`);
  const h = w / aspect;
  const m = (FRAME_WIDTH * finite(logo.display.margin, "margen del logo")) / 100;
  const x = position === "center" ? (FRAME_WIDTH - w) / 2 : position.endsWith("left") ? m : FRAME_WIDTH - w - m;
  const y = position === "center" ? (FRAME_HEIGHT - h) / 2 : position.startsWith("top") ? m : FRAME_HEIGHT - h - m;
  return { x, y, w, h };
}

export function paintWatermark(env: PaintEnv): void {
  const { ctx } = env;
  const branding = env.frame.branding;
  if (branding.logo) {
    const rect = watermarkRect(branding.logo);
    const image = env.lookups.image(branding.logo.src, env.repaint);
    if (!image) return;
    ctx.globalAlpha = finite(branding.logo.display.opacity, "opacidad del logo") / 100;
    ctx.drawImage(image, rect.x, rect.y, rect.w, rect.h);
    return;
  }
  if (!nonEmpty(branding.name)) return;
  ctx.globalAlpha = 0.9;
  setFont(env, "600", 40, env.theme.text.fontFamily);
  ctx.fillStyle = branding.colors.secondary;
  ctx.textAlign = "right";
  ctx.fillText(branding.name, 1856, 1016);
}

// The church logo large in the middle, or the church name when there is no logo.
export function paintLogo(env: PaintEnv): void {
  const { ctx } = env;
  const branding = env.frame.branding;
  if (branding.logo) {
    const aspect = finite(branding.logo.aspect, "proporción del logo");
    if (!(aspect > 0)) throw new Error(`proporción del logo no válida: ${aspect}`);
    const image = env.lookups.image(branding.logo.src, env.repaint);
    if (!image) return;
    let w = 1152;
    let h = 1152 / aspect;
    if (h > 648) {
      h = 648;
      w = 648 * aspect;
    }
    ctx.drawImage(image, 960 - w / 2, 540 - h / 2, w, h);
    return;
  }
  if (!nonEmpty(branding.name)) return;
  setFont(env, "800", 110, env.theme.text.fontFamily);
  ctx.fillStyle = env.theme.text.color;
  ctx.textAlign = "center";
  ctx.fillText(branding.name, 960, 540, 1680);
}

// Returns true for a ticker.
export function paintAlerts(env: PaintEnv): boolean {
  const alert = env.frame.alerts;
  if (!alert) return false;
  const { ctx } = env;
  const colors = env.frame.branding.colors;
  const family = env.theme.text.fontFamily;
  const message = String(alert.message);
  if (alert.mode === "ticker") {
    const top = alert.position === "top" ? 0 : 970;
    ctx.fillStyle = colors.panel + "EB";
    ctx.fillRect(0, top, FRAME_WIDTH, 110);
    ctx.fillStyle = colors.primary;
    ctx.fillRect(0, top === 0 ? 104 : 970, FRAME_WIDTH, 6);
    ctx.beginPath();
    ctx.rect(0, top, FRAME_WIDTH, 110);
    ctx.clip();
    setFont(env, "600", 52, family);
    const width = ctx.measureText(message).width;
    const elapsed = Math.max(0, env.now - finite(alert.startedAt, "inicio de la alerta")) / 1000;
    const offset = (elapsed * TICKER_SPEED) % (width + FRAME_WIDTH);
    ctx.textAlign = "left";
    ctx.fillStyle = "#FAFAFA";
    ctx.fillText(message, FRAME_WIDTH - offset, top + 55);
    return true;
  }
  const top = alert.position === "top" ? 48 : 936;
  setFont(env, "600", 44, family);
  const width = Math.min(1760, ctx.measureText(message).width + 120);
  const left = 960 - width / 2;
  ctx.fillStyle = colors.panel + "DB";
  fillRoundRect(ctx, left, top, width, 96, 18);
  ctx.fillStyle = colors.primary;
  ctx.fillRect(left, top + 18, 6, 60);
  ctx.fillStyle = "#FAFAFA";
  ctx.textAlign = "center";
  ctx.fillText(message, 963, top + 48, width - 80);
  return false;
}
