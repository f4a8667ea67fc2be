// Pictures of the live state: the live frame the outputs show, the preview frame, the transition
// that goes with the live frame, and whether anything is on air. Pure functions of one state.
import { defaultTheme, transitionTime, type Frame, type FrameText, type ResolvedTheme } from "../renderer/frame";
import type { Slide } from "./itemResolver";
import type { LiveData } from "./liveStore";
import { slideAt, type SlidePosition } from "./livePositions";
import type { CountdownTarget } from "./serviceItems";

type ThemeSource = Pick<LiveData, "items" | "themes" | "defaultThemeId">;

export function themeFor(state: ThemeSource, position: SlidePosition | null): ResolvedTheme {
  const themeId = position ? state.items.find((item) => item.id === position.itemId)?.themeId : undefined;
  if (themeId !== undefined && Object.hasOwn(state.themes, themeId)) return state.themes[themeId];
  if (Object.hasOwn(state.themes, state.defaultThemeId)) return state.themes[state.defaultThemeId];
  return defaultTheme;
}

// An "at" target is today's local time of day; once passed it stays at zero until midnight.
// A duration never shows more than its length: the clock keeps the last tick, which may come
// from just before the slide went live.
export function countdownRemaining(target: CountdownTarget, now: number, since: number): number {
  if (target.mode === "duration") return Math.max(0, target.minutes * 60000 - Math.max(0, now - since));
  const [hour, minute] = target.time.split(":").map((part) => Number(part) || 0);
  const day = new Date(now);
  const at = new Date(day.getFullYear(), day.getMonth(), day.getDate(), hour, minute ?? 0, 0, 0).getTime();
  return Math.max(0, at - now);
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

export function formatCountdown(ms: number): string {
  const s = Math.ceil(ms / 1000);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const c = s % 60;
  return h > 0 ? `${h}:${twoDigits(m)}:${twoDigits(c)}` : `${twoDigits(m)}:${twoDigits(c)}`;
}

export function buildFrameText(slide: Slide | null, now: number, since: number): FrameText | null {
  if (!slide) return null;
  const lines = slide.countdown ? [...slide.lines, formatCountdown(countdownRemaining(slide.countdown, now, since))] : slide.lines;
  const text: FrameText = { slideId: slide.id, lines };
  if (slide.reference) text.reference = slide.reference;
  return text;
}

function liveSlide(state: LiveData): Slide | null {
  return state.textCleared ? null : slideAt(state.items, state.live);
}

// A slide that sets its own medium or props (even to null) hides the layer of the same name.
function slideLayers(state: LiveData, slide: Slide | null, theme: ResolvedTheme): Pick<Frame, "background" | "media" | "props"> {
  return {
    background: state.layers.background ?? theme.background,
    media: slide && slide.media !== undefined ? slide.media : state.layers.media,
    props: slide && slide.props !== undefined ? slide.props : state.layers.props,
  };
}

export function buildLiveFrame(state: LiveData): Frame {
  const slide = liveSlide(state);
  const theme = themeFor(state, state.live);
  const { background, media, props } = slideLayers(state, slide, theme);
  return {
    theme,
    branding: state.branding,
    background,
    media,
    text: buildFrameText(slide, state.clock, state.liveSince),
    announcement: slide?.announcement ?? null,
    lowerThird: state.layers.lowerThird,
    props,
    alerts: state.layers.alerts,
    black: state.black,
  };
}

export function buildPreviewFrame(state: LiveData): Frame {
  const slide = slideAt(state.items, state.preview);
  const theme = themeFor(state, state.preview);
  const { background, media, props } = slideLayers(state, slide, theme);
  return {
    theme,
    branding: state.branding,
    background,
    media,
    text: buildFrameText(slide, state.clock, state.clock),
    announcement: slide?.announcement ?? null,
    lowerThird: null,
    props,
    alerts: null,
    black: false,
  };
}

export function liveTransition(state: ThemeSource & Pick<LiveData, "live">): number {
  return transitionTime(themeFor(state, state.live));
}

export function isOnAir(state: LiveData): boolean {
  const slide = liveSlide(state);
  if (state.black || !slide) return false;
  return slide.lines.length > 0 || !!slide.media || !!slide.props || !!slide.countdown || !!slide.announcement;
}

// Whether a countdown is showing anywhere: the live slide (also while its text is cleared) or
// the preview slide.
export function countdownShown(state: LiveData): boolean {
  return !!slideAt(state.items, state.live)?.countdown || !!slideAt(state.items, state.preview)?.countdown;
}

// The live frame of one state value, built once however many readers ask for it (the publisher,
// the Live monitor, the layers list).
let lastState: LiveData | null = null;
let lastFrame: Frame | null = null;

export function liveFrameOf(state: LiveData): Frame {
  if (state !== lastState || lastFrame === null) {
    lastFrame = buildLiveFrame(state);
    lastState = state;
  }
  return lastFrame;
}
