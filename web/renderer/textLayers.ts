// Slide text (auto-fit, wrapping, reference line) and announcements.
import { FRAME_HEIGHT, FRAME_WIDTH, type FrameAnnouncement } from "./frame";
import { drawCoverClipped, drawFitted, drawStyledText, fillRoundRect, finite, setFont, upper, wrapText, type PaintEnv } from "./draw";
import { imagePicture } from "./layers";

const MIN_AUTO_SIZE = 28;

export function paintSlideText(env: PaintEnv): void {
  const text = env.frame.text;
  if (!text || text.lines.length === 0) return;
  const { ctx } = env;
  const style = env.theme.text;
  const refStyle = env.theme.reference;
  const lineHeight = finite(style.lineHeight, "interlineado") / 100;
  const left = (FRAME_WIDTH * finite(style.marginX, "margen horizontal")) / 100;
  const right = FRAME_WIDTH - left;
  const top = (FRAME_HEIGHT * finite(style.marginY, "margen vertical")) / 100;
  const bottom = FRAME_HEIGHT - top;
  const wrapWidth = right - left;
  const available = bottom - top;

  const lines = style.uppercase ? text.lines.map(upper) : text.lines;
  const reference = typeof text.reference === "string" ? text.reference : "";
  const showReference = reference !== "" && refStyle.position !== "hidden";
  const referenceSize = (size: number) => Math.max(24, Math.round((size * finite(refStyle.size, "tamaño de la referencia")) / 100));
  const strip = (size: number) => (showReference ? 1.5 * referenceSize(size) : 0);
  const wrapAt = (size: number) => {
    setFont(env, String(style.weight), size, style.fontFamily);
    return wrapText(ctx, lines, wrapWidth);
  };
  const fits = (size: number) => wrapAt(size).length * size * lineHeight + strip(size) <= available;

  let size = finite(style.size, "tamaño de texto");
  if (style.sizeMode === "auto") {
    while (size >= MIN_AUTO_SIZE && !fits(size)) size -= 4;
    if (size < MIN_AUTO_SIZE) size = MIN_AUTO_SIZE;
  }
  const wrapped = wrapAt(size);

  const pitch = size * lineHeight;
  const block = wrapped.length * pitch;
  const r = strip(size);
  const areaTop = top + (showReference && refStyle.position === "top" ? r : 0);
  const areaBottom = bottom - (showReference && refStyle.position === "bottom" ? r : 0);
  const placed = block + (showReference && refStyle.position === "below" ? r : 0);
  const free = areaBottom - areaTop - placed;
  const blockTop = areaTop + (style.verticalAlign === "top" ? 0 : style.verticalAlign === "bottom" ? free : free / 2);
  const x = style.align === "left" ? left : style.align === "right" ? right : 960;
  ctx.textAlign = style.align === "left" || style.align === "right" ? style.align : "center";

  wrapped.forEach((line, i) => drawStyledText(env, line, x, blockTop + pitch / 2 + i * pitch, style.color));

  if (!showReference) return;
  setFont(env, "600", referenceSize(size), style.fontFamily);
  const y = refStyle.position === "top" ? top + r / 2 : refStyle.position === "bottom" ? bottom - r / 2 : blockTop + block + r / 2;
  drawStyledText(env, style.uppercase ? upper(reference) : reference, x, y, refStyle.color);
}

interface AnnouncementGeometry {
  left: number;
  right: number;
  centred: boolean;
  bottom: boolean;
}

const TEXT_ONLY: AnnouncementGeometry = { left: 160, right: 1760, centred: true, bottom: false };

function placeAnnouncementImage(env: PaintEnv, announcement: FrameAnnouncement): AnnouncementGeometry {
  if (announcement.layout === "text_only" || !announcement.image) return TEXT_ONLY;
  const image = env.lookups.image(announcement.image.src, env.repaint);
  if (!image) return TEXT_ONLY;
  const { ctx } = env;
  const picture = imagePicture(image);
  switch (announcement.layout) {
    case "image_background": {
      drawFitted(ctx, picture, "cover");
      const shade = ctx.createLinearGradient(0, 324, 0, FRAME_HEIGHT);
      shade.addColorStop(0, "rgba(0,0,0,0)");
      shade.addColorStop(1, "rgba(0,0,0,0.82)");
      ctx.fillStyle = shade;
      ctx.fillRect(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
      return { left: 120, right: 1800, centred: false, bottom: true };
    }
    case "image_left":
      drawCoverClipped(ctx, picture, 0, 0, 806.4, FRAME_HEIGHT);
      return { left: 896.4, right: 1810, centred: false, bottom: false };
    default:
      drawCoverClipped(ctx, picture, 1113.6, 0, 806.4, FRAME_HEIGHT);
      return { left: 110, right: 1023.6, centred: false, bottom: false };
  }
}

export function paintAnnouncement(env: PaintEnv): void {
  const announcement = env.frame.announcement;
  if (!announcement) return;
  const { ctx, theme } = env;
  const family = theme.text.fontFamily;
  const geometry = placeAnnouncementImage(env, announcement);
  const width = geometry.right - geometry.left;
  const title = String(announcement.title ?? "");
  const body = String(announcement.body ?? "");

  let titleSize = 96;
  let bodySize = 56;
  const measure = () => {
    setFont(env, "800", titleSize, family);
    const titleLines = title.trim() === "" ? [] : wrapText(ctx, [title], width);
    setFont(env, "500", bodySize, family);
    const bodyLines = body === "" ? [] : wrapText(ctx, body.split(/\r?\n/), width);
    const total = titleLines.length * titleSize * 1.15 + (titleLines.length > 0 ? 40 : 0) + bodyLines.length * bodySize * 1.3;
    return { titleLines, bodyLines, total };
  };
  let layout = measure();
  while (layout.total > 900 && (titleSize > 44 || bodySize > 28)) {
    titleSize = Math.max(44, titleSize - 4);
    bodySize = Math.max(28, bodySize - 3);
    layout = measure();
  }

  const x = geometry.centred ? 960 : geometry.left;
  ctx.textAlign = geometry.centred ? "center" : "left";
  let y = geometry.bottom ? 990 - layout.total : 90 + (900 - layout.total) / 2;
  if (layout.titleLines.length > 0) {
    const pitch = titleSize * 1.15;
    setFont(env, "800", titleSize, family);
    layout.titleLines.forEach((line, i) => drawStyledText(env, line, x, y + pitch / 2 + i * pitch, env.frame.branding.colors.primary));
    y += layout.titleLines.length * pitch;
    ctx.fillStyle = env.frame.branding.colors.primary;
    fillRoundRect(ctx, geometry.centred ? 960 - 75 : geometry.left, y + 8, 150, 8, 4);
    y += 40;
  }
  const pitch = bodySize * 1.3;
  setFont(env, "500", bodySize, family);
  layout.bodyLines.forEach((line, i) => drawStyledText(env, line, x, y + pitch / 2 + i * pitch, theme.text.color));
}
