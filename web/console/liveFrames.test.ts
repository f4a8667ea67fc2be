import { afterAll, describe, expect, it } from "vitest";
import { baseFrame, defaultBranding, defaultTheme, type Frame, type ResolvedTheme } from "../renderer/frame";
import type { ResolvedItem, Slide } from "./itemResolver";
import {
  buildFrameText,
  buildLiveFrame,
  buildPreviewFrame,
  countdownRemaining,
  formatCountdown,
  isOnAir,
  liveTransition,
  themeFor,
} from "./liveFrames";
import { emptyLayers, initialLiveData, type LiveData } from "./liveStore";

// "At" countdowns read the local calendar day: pin the zone (no daylight saving there) before
// the tables below build their local times.
const zone = process.env.TZ;
process.env.TZ = "America/Mexico_City";
afterAll(() => {
  process.env.TZ = zone;
});

const T0 = Date.UTC(2026, 11, 20, 16, 0, 0);
const light: ResolvedTheme = { ...defaultTheme, background: { kind: "color", color: "#F5F2EB" }, transition: { kind: "cut", ms: 500 } };
const contrast: ResolvedTheme = { ...defaultTheme, background: { kind: "color", color: "#000000" }, transition: { kind: "fade", ms: 600 } };
const photo = { kind: "image" as const, src: "asset://localhost/foto.jpg", fit: "cover" as const };

function slide(id: string, extra: Partial<Slide> = {}): Slide {
  return { id, kind: "verse", label: id, lines: [id], ...extra };
}

const items: ResolvedItem[] = [
  { id: "song", kind: "song", title: "Cristo vive", themeId: "builtin-light", slides: [slide("v1"), slide("v2")] },
  { id: "ps", kind: "scripture", title: "Salmo 23", slides: [slide("ps-0", { kind: "scripture", reference: "Salmo 23:1" })] },
  { id: "img", kind: "image", title: "Foto", themeId: "deleted", slides: [slide("img-0", { kind: "image", lines: [], media: photo, props: null })] },
  { id: "logo", kind: "logo", title: "Logo", slides: [slide("logo-0", { kind: "logo", lines: [], media: null, props: { kind: "logo" } })] },
  { id: "blank", kind: "blank", title: "En blanco", slides: [slide("blank-0", { kind: "blank", lines: [], media: null, props: null })] },
  { id: "cd", kind: "countdown", title: "Inicio", slides: [slide("cd-0", { kind: "countdown", lines: ["Comenzamos en"], countdown: { mode: "duration", minutes: 90 } })] },
  {
    id: "ann",
    kind: "announcement",
    title: "Cena",
    slides: [slide("ann-0", { kind: "announcement", lines: [], announcement: { title: "Cena", body: "Sábado", image: null, layout: "text_only" } })],
  },
];

function state(patch: Partial<LiveData> = {}): LiveData {
  return { ...initialLiveData(T0), items, themes: { "builtin-light": light, "builtin-classic": defaultTheme }, ...patch };
}

const at = (itemId: string, index = 0) => ({ itemId, index });
const local = (h: number, m: number, s = 0, ms = 0, day = 20) => new Date(2026, 11, day, h, m, s, ms).getTime();

describe("themeFor", () => {
  it.each([
    ["the item's theme", state(), at("song"), light],
    ["the default theme for an item without one", state({ defaultThemeId: "contrast", themes: { contrast } }), at("ps"), contrast],
    ["the default theme for an item whose theme is gone", state({ defaultThemeId: "contrast", themes: { contrast } }), at("img"), contrast],
    ["the fallback with no themes loaded", state({ themes: {} }), at("song"), defaultTheme],
    ["the default theme with nothing live", state({ defaultThemeId: "contrast", themes: { contrast } }), null, contrast],
  ])("%s", (_name, s, position, theme) => {
    expect(themeFor(s, position)).toBe(theme);
  });
});

describe("countdowns", () => {
  it("reads the pinned zone", () => {
    expect(new Date(T0).getHours()).toBe(10);
  });

  it.each([
    [90 * 60000, "1:30:00"],
    [5 * 60000, "05:00"],
    [0, "00:00"],
    [800, "00:01"],
    [24 * 3600000, "24:00:00"],
    [(3600 + 5 * 60 + 9) * 1000, "1:05:09"],
  ])("%s ms shows %s", (ms, text) => {
    expect(formatCountdown(ms)).toBe(text);
  });

  it.each([
    ["18:30 at 18:29:59.200", "18:30", local(18, 29, 59, 200), "00:01"],
    ["18:30 at 18:31", "18:30", local(18, 31), "00:00"],
    ["00:15 at 23:50, before midnight", "00:15", local(23, 50), "00:00"],
    ["00:15 at 00:05, after midnight", "00:15", local(0, 5, 0, 0, 21), "10:00"],
    ["a missing minute counts as 0", "9", local(8, 30), "30:00"],
  ])("an at-countdown for %s", (_name, time, now, text) => {
    expect(formatCountdown(countdownRemaining({ mode: "at", time }, now, 0))).toBe(text);
  });

  it("a duration countdown runs from the live time and never goes below zero", () => {
    const target = { mode: "duration" as const, minutes: 5 };
    expect(countdownRemaining(target, T0 + 61000, T0)).toBe(239000);
    expect(countdownRemaining(target, T0 + 3600000, T0)).toBe(0);
    // A clock that last ticked just before the slide went live.
    expect(formatCountdown(countdownRemaining(target, T0 - 400, T0))).toBe("05:00");
  });

  it("a countdown slide shows its message and the time as a second line; a reference only when present", () => {
    expect(buildFrameText(items[5].slides[0], T0, T0)).toEqual({ slideId: "cd-0", lines: ["Comenzamos en", "1:30:00"] });
    expect(buildFrameText(items[1].slides[0], T0, T0)).toEqual({ slideId: "ps-0", lines: ["ps-0"], reference: "Salmo 23:1" });
    expect(buildFrameText(items[0].slides[0], T0, T0)).not.toHaveProperty("reference");
    expect(buildFrameText(null, T0, T0)).toBeNull();
  });
});

describe("buildLiveFrame", () => {
  const alert = { message: "Hola", position: "top" as const, mode: "banner" as const, startedAt: T0, expiresAt: null };
  const third = { name: "Ana", role: null, title: null, style: "bar" as const, startedAt: T0, expiresAt: null };

  it("with nothing live shows the default theme's background with the layers", () => {
    const frame = buildLiveFrame(state({ themes: {}, layers: { ...emptyLayers, alerts: alert, props: { kind: "watermark" } } }));
    expect(frame).toEqual({ ...baseFrame(defaultTheme, defaultBranding), alerts: alert, props: { kind: "watermark" } });
  });

  it("a lyric slide in the item's theme, with every layer and the quick background", () => {
    const background = { kind: "color" as const, color: "#000000" };
    const s = state({ live: at("song", 1), black: true, layers: { background, media: photo, props: { kind: "logo" }, alerts: alert, lowerThird: third } });
    expect(buildLiveFrame(s)).toEqual<Frame>({
      theme: light,
      branding: defaultBranding,
      background,
      media: photo,
      text: { slideId: "v2", lines: ["v2"] },
      announcement: null,
      lowerThird: third,
      props: { kind: "logo" },
      alerts: alert,
      black: true,
    });
  });

  it("a slide that brings its own medium or props hides those layers", () => {
    const layers = { ...emptyLayers, media: { ...photo, src: "capa.jpg" }, props: { kind: "watermark" as const } };
    expect(buildLiveFrame(state({ live: at("img"), layers }))).toMatchObject({ media: photo, props: null, text: { slideId: "img-0", lines: [] } });
    expect(buildLiveFrame(state({ live: at("logo"), layers }))).toMatchObject({ media: null, props: { kind: "logo" } });
    expect(buildLiveFrame(state({ live: at("blank"), layers }))).toMatchObject({ media: null, props: null });
    expect(buildLiveFrame(state({ live: at("song"), layers }))).toMatchObject({ media: layers.media, props: layers.props });
  });

  it("cleared text hides the whole live slide but keeps its item's theme", () => {
    const layers = { ...emptyLayers, media: { ...photo, src: "capa.jpg" }, props: { kind: "watermark" as const } };
    const frame = buildLiveFrame(state({ live: at("img"), textCleared: true, layers, themes: { deleted: contrast } }));
    expect(frame).toMatchObject({ theme: contrast, text: null, media: layers.media, props: layers.props, announcement: null });
  });

  it("an announcement slide carries its composition", () => {
    expect(buildLiveFrame(state({ live: at("ann") })).announcement).toEqual({ title: "Cena", body: "Sábado", image: null, layout: "text_only" });
  });

  it("a live duration countdown counts from the time it went live", () => {
    const frame = buildLiveFrame(state({ live: at("cd"), liveSince: T0, clock: T0 + 61000 }));
    expect(frame.text!.lines).toEqual(["Comenzamos en", "1:28:59"]);
  });

  it("the transition follows the live theme: a cut is 0, also for black", () => {
    expect(liveTransition(state({ live: at("song"), black: true }))).toBe(0);
    expect(liveTransition(state({ live: at("ps"), themes: { "builtin-classic": contrast } }))).toBe(600);
  });
});

describe("buildPreviewFrame", () => {
  it("never carries alerts, a lower third or black, but shows the quick background and the props layer", () => {
    const background = { kind: "color" as const, color: "#1F1F23" };
    const layers = {
      background,
      media: null,
      props: { kind: "logo" as const },
      alerts: { message: "Hola", position: "top" as const, mode: "banner" as const, startedAt: T0, expiresAt: null },
      lowerThird: { name: "Ana", role: null, title: null, style: "bar" as const, startedAt: T0, expiresAt: null },
    };
    const frame = buildPreviewFrame(state({ preview: at("ps"), black: true, textCleared: true, layers }));
    expect(frame).toMatchObject({ background, props: { kind: "logo" }, alerts: null, lowerThird: null, black: false, text: { slideId: "ps-0" } });
  });

  it("a duration countdown in preview shows its full length", () => {
    const frame = buildPreviewFrame(state({ preview: at("cd"), liveSince: T0 - 600000, clock: T0 }));
    expect(frame.text!.lines).toEqual(["Comenzamos en", "1:30:00"]);
  });
});

describe("isOnAir", () => {
  it.each([
    ["nothing live", {}, false],
    ["a lyric slide", { live: at("song") }, true],
    ["a logo slide", { live: at("logo") }, true],
    ["an image slide", { live: at("img") }, true],
    ["a countdown", { live: at("cd") }, true],
    ["an announcement", { live: at("ann") }, true],
    ["a blank slide", { live: at("blank") }, false],
    ["cleared text", { live: at("song"), textCleared: true }, false],
    ["black", { live: at("song"), black: true }, false],
    ["layers alone", { layers: { ...emptyLayers, props: { kind: "logo" as const }, background: { kind: "color" as const, color: "#000000" } } }, false],
  ])("%s: %s", (_name, patch, onAir) => {
    expect(isOnAir(state(patch as Partial<LiveData>))).toBe(onAir);
  });
});
