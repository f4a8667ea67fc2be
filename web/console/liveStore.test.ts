import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ResolvedItem, Slide } from "./itemResolver";
import { loopSlides } from "./livePositions";
import { emptyLayers, initialLiveData, liveStore, type LiveData } from "./liveStore";

const T0 = Date.UTC(2026, 11, 20, 10, 0, 0);

function slide(id: string, extra: Partial<Slide> = {}): Slide {
  return { id, kind: "verse", label: id, lines: [id], ...extra };
}

const song: ResolvedItem = { id: "song", kind: "song", title: "Cristo vive", slides: [slide("v1"), slide("v2"), slide("c1")] };
const header: ResolvedItem = { id: "head", kind: "header", title: "Alabanza", slides: [] };
const poster: ResolvedItem = { id: "img", kind: "image", title: "Cartel", slides: [slide("img-0", { kind: "image", lines: [] })] };
const news: ResolvedItem = { id: "ann", kind: "announcement", title: "Cena", slides: [slide("ann-0", { kind: "announcement", lines: [] })] };
const video: ResolvedItem = { id: "vid", kind: "video", title: "Clip", slides: [slide("vid-0", { kind: "video", lines: [] })] };
const psalm: ResolvedItem = { id: "ps", kind: "scripture", title: "Salmo 23", slides: [slide("ps-0"), slide("ps-1")] };

const store = () => liveStore.getState();
const at = (itemId: string, index: number) => ({ itemId, index });

function open(items: ResolvedItem[], patch: Partial<LiveData> = {}) {
  store().syncItems(items, { reset: true });
  liveStore.setState(patch);
}

// The fields an action may touch; the rest must keep their values.
function snapshot() {
  const { items, selectedItemId, preview, live, textCleared, black, layers, loop, liveSince, clock } = store();
  return { items, selectedItemId, preview, live, textCleared, black, layers, loop, liveSince, clock };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  liveStore.setState(initialLiveData(T0));
});
afterEach(() => vi.useRealTimers());

describe("live store actions", () => {
  type Case = [name: string, setup: Partial<LiveData>, act: () => unknown, changes: Partial<LiveData>];
  const later = T0 + 5000;
  const cases: Case[] = [
    ["cue a valid slide", {}, () => store().cue(at("song", 2)), { preview: at("song", 2) }],
    ["cue an invalid slide keeps the preview", {}, () => store().cue(at("song", 3)), {}],
    ["cue a gone item keeps the preview", {}, () => store().cue(at("nope", 0)), {}],
    [
      "take puts the preview live and cues the next slide",
      { black: true, textCleared: true, loop: { running: true, intervalMs: 8000 } },
      () => store().take(),
      { live: at("song", 0), preview: at("song", 1), black: false, textCleared: false, liveSince: later, loop: { running: false, intervalMs: 8000 } },
    ],
    ["take at an item's last slide keeps the preview there", { preview: at("song", 2) }, () => store().take(), { live: at("song", 2), liveSince: later }],
    ["take without a preview does nothing", { preview: null }, () => store().take(), {}],
    [
      "goLive leaves black on and selects the item",
      { black: true, selectedItemId: "song" },
      () => store().goLive(at("ps", 1)),
      { live: at("ps", 1), preview: at("ps", 1), selectedItemId: "ps", liveSince: later },
    ],
    ["goLive of an invalid slide does nothing", {}, () => store().goLive(at("ps", 2)), {}],
    ["next with nothing live puts the preview live", { preview: at("song", 1) }, () => store().step(1), { live: at("song", 1), preview: at("song", 2), liveSince: later }],
    ["previous with nothing live puts the preview live", { preview: at("song", 1) }, () => store().step(-1), { live: at("song", 1), preview: at("song", 2), liveSince: later }],
    ["next moves within the live item", { live: at("song", 0) }, () => store().step(1), { live: at("song", 1), preview: at("song", 2), liveSince: later }],
    ["previous moves within the live item", { live: at("song", 2) }, () => store().step(-1), { live: at("song", 1), preview: at("song", 2), liveSince: later }],
    ["next at the last slide stays in the item", { live: at("song", 2) }, () => store().step(1), {}],
    ["previous at the first slide stays in the item", { live: at("ps", 0) }, () => store().step(-1), {}],
    ["step with nothing cued or live does nothing", { preview: null }, () => store().step(1), {}],
    ["clear text", {}, () => store().clearLayer("text"), { textCleared: true }],
    ["clear media", { layers: { ...emptyLayers, media: { kind: "image", src: "a.png", fit: "cover" } } }, () => store().clearLayer("media"), { layers: emptyLayers }],
    ["clear props", { layers: { ...emptyLayers, props: { kind: "logo" } } }, () => store().clearLayer("props"), { layers: emptyLayers }],
    [
      "clear alerts",
      { layers: { ...emptyLayers, alerts: { message: "Hola", position: "top", mode: "banner", startedAt: T0, expiresAt: null } } },
      () => store().clearLayer("alerts"),
      { layers: emptyLayers },
    ],
    [
      "clear lower third",
      { layers: { ...emptyLayers, lowerThird: { name: "Ana", role: null, title: null, style: "bar", startedAt: T0, expiresAt: null } } },
      () => store().clearLayer("lowerThird"),
      { layers: emptyLayers },
    ],
    [
      "clear all keeps the quick background, ends black and the loop",
      {
        black: true,
        live: at("song", 1),
        loop: { running: true, intervalMs: 5000 },
        layers: {
          background: { kind: "color", color: "#000000" },
          media: { kind: "image", src: "a.png", fit: "cover" },
          props: { kind: "watermark" },
          alerts: { message: "Hola", position: "top", mode: "ticker", startedAt: T0, expiresAt: null },
          lowerThird: { name: "Ana", role: null, title: null, style: "band", startedAt: T0, expiresAt: null },
        },
      },
      () => store().clearAll(),
      {
        textCleared: true,
        black: false,
        loop: { running: false, intervalMs: 5000 },
        layers: { ...emptyLayers, background: { kind: "color", color: "#000000" } },
      },
    ],
    ["black on", {}, () => store().toggleBlack(), { black: true }],
    ["black off", { black: true }, () => store().toggleBlack(), { black: false }],
    ["logo on", {}, () => store().toggleLogo(), { layers: { ...emptyLayers, props: { kind: "logo" } } }],
    ["logo off", { layers: { ...emptyLayers, props: { kind: "logo" } } }, () => store().toggleLogo(), { layers: emptyLayers }],
    ["logo replaces the corner mark", { layers: { ...emptyLayers, props: { kind: "watermark" } } }, () => store().toggleLogo(), { layers: { ...emptyLayers, props: { kind: "logo" } } }],
    ["corner mark replaces the logo", { layers: { ...emptyLayers, props: { kind: "logo" } } }, () => store().toggleWatermark(), { layers: { ...emptyLayers, props: { kind: "watermark" } } }],
    ["corner mark off", { layers: { ...emptyLayers, props: { kind: "watermark" } } }, () => store().toggleWatermark(), { layers: emptyLayers }],
    [
      "quick background",
      {},
      () => store().setBackground({ kind: "gradient", from: "#06122B", to: "#0F2A5A", angle: 160 }),
      { layers: { ...emptyLayers, background: { kind: "gradient", from: "#06122B", to: "#0F2A5A", angle: 160 } } },
    ],
    ["back to the theme's background", { layers: { ...emptyLayers, background: { kind: "color", color: "#000000" } } }, () => store().setBackground(null), { layers: emptyLayers }],
    [
      "an alert with a duration expires",
      {},
      () => store().setAlert({ message: "  Padres del niño 12  ", position: "bottom", mode: "ticker", durationSec: 30 }),
      { layers: { ...emptyLayers, alerts: { message: "Padres del niño 12", position: "bottom", mode: "ticker", startedAt: later, expiresAt: later + 30000 } } },
    ],
    [
      "an alert of blanks clears the alert",
      { layers: { ...emptyLayers, alerts: { message: "Hola", position: "top", mode: "banner", startedAt: T0, expiresAt: null } } },
      () => store().setAlert({ message: "   ", position: "top", mode: "banner", durationSec: null }),
      { layers: emptyLayers },
    ],
    [
      "a lower third trims and drops empty members",
      {},
      () => store().setLowerThird({ name: " Ana ", role: "  ", title: " Pastora ", style: "band", durationSec: 0 }),
      { layers: { ...emptyLayers, lowerThird: { name: "Ana", role: null, title: "Pastora", style: "band", startedAt: later, expiresAt: null } } },
    ],
    ["select an item with slides cues its first slide", {}, () => store().selectItem("ps"), { selectedItemId: "ps", preview: at("ps", 0) }],
    ["select the preview's item keeps the preview", { preview: at("ps", 1) }, () => store().selectItem("ps"), { selectedItemId: "ps" }],
    ["select an item without slides empties the preview", {}, () => store().selectItem("head"), { selectedItemId: "head", preview: null }],
    ["tick sets the clock", {}, () => store().tick(later + 1), { clock: later + 1 }],
  ];

  it.each(cases)("%s", (_name, setup, action, changes) => {
    open([header, song, poster, psalm, news], setup);
    vi.setSystemTime(later);
    const before = snapshot();
    action();
    expect(snapshot()).toEqual({ ...before, ...changes });
  });

  it("a second take of the last slide takes it again and restarts a duration countdown", () => {
    const count: ResolvedItem = { id: "cd", kind: "countdown", title: "Inicio", slides: [slide("cd-0", { kind: "countdown", countdown: { mode: "duration", minutes: 5 } })] };
    open([count]);
    store().take();
    vi.setSystemTime(T0 + 60000);
    store().take();
    expect(store()).toMatchObject({ live: at("cd", 0), preview: at("cd", 0), liveSince: T0 + 60000 });
  });
});

describe("syncItems", () => {
  it("opening a service resets positions and the text switch but keeps black, layers and the loop", () => {
    open([poster, song], { black: true, textCleared: true, live: at("img", 0), loop: { running: true, intervalMs: 4000 }, layers: { ...emptyLayers, props: { kind: "logo" } } });
    vi.setSystemTime(T0 + 1000);
    store().syncItems([header, psalm], { reset: true });
    expect(store()).toMatchObject({
      selectedItemId: "ps",
      preview: at("ps", 0),
      live: null,
      textCleared: false,
      black: true,
      liveSince: T0 + 1000,
      loop: { running: true, intervalMs: 4000 },
      layers: { ...emptyLayers, props: { kind: "logo" } },
    });
  });

  it("a service whose items all lack slides selects its first item and cues nothing", () => {
    open([header, { ...header, id: "h2" }]);
    expect(store()).toMatchObject({ selectedItemId: "head", preview: null, live: null });
    store().syncItems([], { reset: true });
    expect(store()).toMatchObject({ selectedItemId: null, preview: null });
  });

  it("an edit clamps the positions to the item's slides", () => {
    open([song, psalm], { selectedItemId: "song", preview: at("song", 2), live: at("ps", 1) });
    store().syncItems([{ ...song, slides: song.slides.slice(0, 2) }, { ...psalm, slides: [] }], { reset: false });
    expect(store()).toMatchObject({ selectedItemId: "song", preview: at("song", 1), live: null });
  });

  it("a preview whose item went cues the selected item, else the first item with slides", () => {
    open([song, psalm], { selectedItemId: "ps", preview: at("song", 1) });
    store().syncItems([psalm], { reset: false });
    expect(store()).toMatchObject({ selectedItemId: "ps", preview: at("ps", 0) });
    store().syncItems([header, song], { reset: false });
    expect(store()).toMatchObject({ selectedItemId: "song", preview: at("song", 0) });
  });

  it("removing the live item keeps its position until an undo brings it back", () => {
    open([song, psalm]);
    store().goLive(at("ps", 1));
    store().syncItems([song], { reset: false });
    expect(store().live).toEqual(at("ps", 1));
    store().step(1);
    store().step(-1);
    expect(store().live).toEqual(at("ps", 1));
    store().syncItems([song, psalm], { reset: false });
    expect(store().live).toEqual(at("ps", 1));
  });
});

describe("announcement loop", () => {
  it("runs through announcements and images only, in order, and wraps", () => {
    open([news, song, video, poster]);
    expect(loopSlides(store().items)).toEqual([at("ann", 0), at("img", 0)]);
    expect(store().startLoop(5)).toBe(true);
    expect(store()).toMatchObject({ live: at("ann", 0), selectedItemId: "ann", loop: { running: true, intervalMs: 5000 } });
    store().loopStep();
    expect(store().live).toEqual(at("img", 0));
    store().loopStep();
    expect(store().live).toEqual(at("ann", 0));
    // The live slide is the only slide of its item: stepping finds nothing and the loop goes on.
    store().step(1);
    expect(store()).toMatchObject({ live: at("ann", 0), loop: { running: true } });
  });

  it("starts from the first loop slide when a non-loop slide is live, and keeps black", () => {
    open([song, poster, news], { black: true });
    store().take();
    store().toggleBlack();
    store().startLoop(8);
    expect(store()).toMatchObject({ live: at("img", 0), black: true });
  });

  it.each([
    [2, 3000],
    [301, 300000],
    [7.6, 8000],
    [4.5, 5000],
  ])("an interval of %s s becomes %s ms", (seconds, ms) => {
    open([news]);
    store().startLoop(seconds);
    expect(store().loop.intervalMs).toBe(ms);
    store().setLoopInterval(seconds);
    expect(store().loop).toEqual({ running: true, intervalMs: ms });
  });

  it("without loop slides does not start, and a loop step that finds none stops it", () => {
    open([song]);
    const before = snapshot();
    expect(store().startLoop(8)).toBe(false);
    expect(snapshot()).toEqual(before);
    open([news]);
    store().startLoop(8);
    store().syncItems([song], { reset: false });
    expect(store().loop.running).toBe(true);
    store().loopStep();
    expect(store()).toMatchObject({ loop: { running: false }, live: at("ann", 0) });
  });

  it("stops on take, goLive and stop, and survives cue, selection, black and overlays", () => {
    open([news, song]);
    store().startLoop(8);
    store().cue(at("song", 1));
    store().selectItem("song");
    store().toggleBlack();
    store().clearLayer("alerts");
    store().setAlert({ message: "Hola", position: "top", mode: "banner", durationSec: null });
    expect(store().loop.running).toBe(true);
    for (const stop of [() => store().take(), () => store().goLive(at("song", 0)), () => store().stopLoop()]) {
      store().startLoop(8);
      stop();
      expect(store().loop.running).toBe(false);
    }
  });
});
