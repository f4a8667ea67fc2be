// The frame: a plain-data picture of the output, broadcast by the console and painted by every
// window. Media are already loadable addresses, so a receiver needs nothing else.
import type { LogoDisplay } from "./church";
import type { BackgroundFit, Theme } from "./theme";

export const FRAME_WIDTH = 1920;
export const FRAME_HEIGHT = 1080;

export const LIVE_FRAME_EVENT = "live://frame";
export const OUTPUT_READY_EVENT = "output://ready";

export type FrameBackground =
  | { kind: "color"; color: string }
  | { kind: "gradient"; from: string; to: string; angle: number }
  | { kind: "image"; src: string; fit: BackgroundFit }
  | { kind: "video"; src: string; fit: BackgroundFit };

export interface FrameMedia {
  kind: "image" | "video";
  src: string;
  fit: BackgroundFit;
}

export interface FrameText {
  slideId: string;
  lines: string[];
  reference?: string;
}

export type AnnouncementLayout = "text_only" | "image_background" | "image_left" | "image_right";

export interface FrameAnnouncement {
  title: string;
  body: string;
  image: { src: string } | null;
  layout: AnnouncementLayout;
}

export interface LowerThirdOverlay {
  name: string;
  role: string | null;
  title: string | null;
  style: "bar" | "band";
  startedAt: number;
  expiresAt: number | null;
}

export interface PropsOverlay {
  kind: "logo" | "watermark";
}

export interface AlertOverlay {
  message: string;
  position: "top" | "bottom";
  mode: "banner" | "ticker";
  startedAt: number;
  expiresAt: number | null;
}

export interface Branding {
  name: string;
  colors: { primary: string; secondary: string; panel: string };
  logo: { src: string; aspect: number; display: LogoDisplay } | null;
}

// The theme document with its background resolved to something a web view can load.
export type ResolvedTheme = Omit<Theme, "background"> & { background: FrameBackground };

export interface Frame {
  theme: ResolvedTheme;
  branding: Branding;
  background: FrameBackground | null;
  media: FrameMedia | null;
  text: FrameText | null;
  announcement: FrameAnnouncement | null;
  lowerThird: LowerThirdOverlay | null;
  props: PropsOverlay | null;
  alerts: AlertOverlay | null;
  black: boolean;
}

export interface FrameMessage {
  frame: Frame;
  transitionMs: number;
}

// The same values as the built-in theme "builtin-classic".
export const defaultTheme: ResolvedTheme = {
  background: { kind: "gradient", from: "#0B0B0B", to: "#1a1510", angle: 120 },
  dim: 0,
  text: {
    fontFamily: 'Inter, "Segoe UI", system-ui, sans-serif',
    weight: 700,
    sizeMode: "auto",
    size: 104,
    color: "#FAFAFA",
    shadow: { blur: 18, opacity: 75 },
    outline: { width: 0, color: "#000000" },
    align: "center",
    verticalAlign: "middle",
    uppercase: false,
    lineHeight: 122,
    marginX: 7,
    marginY: 13,
  },
  reference: { position: "below", size: 50, color: "#D4A76A" },
  transition: { kind: "fade", ms: 300 },
};

export const defaultBranding: Branding = {
  name: "",
  colors: { primary: "#D4A76A", secondary: "#C8C8C8", panel: "#0B0B0B" },
  logo: null,
};

export function baseFrame(theme: ResolvedTheme, branding: Branding): Frame {
  return {
    theme,
    branding,
    background: theme.background,
    media: null,
    text: null,
    announcement: null,
    lowerThird: null,
    props: null,
    alerts: null,
    black: false,
  };
}

// What a new output shows until the console's first frame arrives.
export function blackFrame(): Frame {
  return { ...baseFrame(defaultTheme, defaultBranding), background: null, black: true };
}

export function transitionTime(theme: Pick<ResolvedTheme, "transition">): number {
  return theme.transition.kind === "cut" ? 0 : theme.transition.ms;
}

// #rgb and #rgba become #rrggbb; longer forms keep their first six characters. The painter
// appends two opacity digits to the result, so it must be exactly seven characters long.
export function normalizeHexColor(text: string): string {
  const digits = text.replace("#", "");
  if (digits.length === 3 || digits.length === 4) {
    return "#" + [...digits.slice(0, 3)].map((c) => c + c).join("");
  }
  return "#" + digits.slice(0, 6);
}

// Structural equality of plain data: the console sends the same picture again on every change
// of its live state, and an unchanged picture must cost no repaint.
export function framesEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  for (const key of keysA) {
    if (!Object.prototype.hasOwnProperty.call(b, key)) return false;
    if (!framesEqual((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key])) return false;
  }
  return true;
}

// Whether `next` is `shown` with new words on the same slide and nothing else changed: a
// countdown's tick. Such a change cuts, so only the words are painted again, once.
export function sameSlideNewWords(shown: Frame, next: Frame): boolean {
  if (!shown.text || !next.text || shown.text.slideId !== next.text.slideId) return false;
  return framesEqual({ ...shown, text: null }, { ...next, text: null });
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function recordOrNull<T>(value: unknown): T | null {
  return isRecord(value) ? (value as T) : null;
}

// A payload of "live://frame" as it arrives from another window, repaired at the door: a missing
// theme or branding takes the fallback, layers that are not objects count as absent, and the
// transition time is a whole, non-negative number. Anything that is not a message at all gives
// null. Bad values inside a layer are left to the painter, which skips that layer alone.
export function readFrameMessage(payload: unknown): FrameMessage | null {
  if (!isRecord(payload) || !isRecord(payload.frame)) return null;
  const raw = payload.frame;
  const ms = typeof payload.transitionMs === "number" && Number.isFinite(payload.transitionMs) ? payload.transitionMs : 0;
  const frame: Frame = {
    theme: isRecord(raw.theme) ? (raw.theme as unknown as ResolvedTheme) : defaultTheme,
    branding: isRecord(raw.branding) ? (raw.branding as unknown as Branding) : defaultBranding,
    background: recordOrNull<FrameBackground>(raw.background),
    media: recordOrNull<FrameMedia>(raw.media),
    text: recordOrNull<FrameText>(raw.text),
    announcement: recordOrNull<FrameAnnouncement>(raw.announcement),
    lowerThird: recordOrNull<LowerThirdOverlay>(raw.lowerThird),
    props: recordOrNull<PropsOverlay>(raw.props),
    alerts: recordOrNull<AlertOverlay>(raw.alerts),
    black: raw.black === true,
  };
  return { frame, transitionMs: Math.max(0, Math.round(ms)) };
}
