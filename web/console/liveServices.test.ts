import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LIVE_FRAME_EVENT, OUTPUT_READY_EVENT, type FrameMessage } from "../renderer/frame";
import type { ResolvedItem, Slide } from "./itemResolver";
import { initialLiveData, liveStore } from "./liveStore";
import { countdownTicker, framePublisher, loopTimer, overlayExpiry, startLiveServices, type PublisherHost } from "./liveServices";

const T0 = Date.UTC(2026, 11, 20, 16, 0, 0);

function slide(id: string, extra: Partial<Slide> = {}): Slide {
  return { id, kind: "verse", label: id, lines: [id], ...extra };
}

const song: ResolvedItem = { id: "song", kind: "song", title: "Cristo vive", slides: [slide("v1"), slide("v2")] };
const count: ResolvedItem = {
  id: "cd",
  kind: "countdown",
  title: "Inicio",
  slides: [slide("cd-0", { kind: "countdown", lines: [], countdown: { mode: "duration", minutes: 5 } })],
};
const news: ResolvedItem = { id: "ann", kind: "announcement", title: "Cena", slides: [slide("ann-0", { kind: "announcement", lines: [] })] };
const poster: ResolvedItem = { id: "img", kind: "image", title: "Cartel", slides: [slide("img-0", { kind: "image", lines: [] })] };

const store = () => liveStore.getState();

function fakeHost() {
  const sent: FrameMessage[] = [];
  let ready: (() => void) | null = null;
  const host: PublisherHost = {
    emit: vi.fn(async (event: string, payload: unknown) => {
      if (event === LIVE_FRAME_EVENT) sent.push(payload as FrameMessage);
    }),
    listen: vi.fn(async (event: string, handler: () => void) => {
      if (event === OUTPUT_READY_EVENT) ready = handler;
      return () => (ready = null);
    }),
  };
  return { host, sent, ready: () => ready?.() };
}

let stops: (() => void)[] = [];
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  liveStore.setState(initialLiveData(T0));
});
afterEach(() => {
  stops.forEach((stop) => stop());
  stops = [];
  vi.useRealTimers();
});

describe("framePublisher", () => {
  it("sends the first frame at start and again to a window that reports ready", async () => {
    const { host, sent, ready } = fakeHost();
    stops.push(framePublisher(liveStore, host));
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ frame: { text: null, black: false }, transitionMs: 300 });
    await vi.waitFor(() => expect(host.listen).toHaveBeenCalled());
    store().syncItems([song], { reset: true });
    store().take();
    ready();
    expect(sent).toHaveLength(3);
    expect(sent[2]).toBe(sent[1]);
    expect(sent[2].frame.text).toEqual({ slideId: "v1", lines: ["v1"] });
  });

  it("sends nothing for a change that leaves the live picture as it was", () => {
    const { host, sent } = fakeHost();
    store().syncItems([song, count], { reset: true });
    stops.push(framePublisher(liveStore, host));
    store().take();
    const after = sent.length;
    store().cue({ itemId: "song", index: 0 });
    store().selectItem("cd");
    store().tick(T0 + 1000);
    store().stopLoop();
    expect(sent).toHaveLength(after);
  });

  it("black on sends black with the live theme's transition", () => {
    const { host, sent } = fakeHost();
    stops.push(framePublisher(liveStore, host));
    store().toggleBlack();
    expect(sent.at(-1)).toMatchObject({ frame: { black: true }, transitionMs: 300 });
  });

  it("stops listening when stopped, also before the listener is registered", async () => {
    const { host, sent } = fakeHost();
    const unlisten = vi.fn();
    host.listen = vi.fn(async () => unlisten);
    framePublisher(liveStore, host)();
    await vi.waitFor(() => expect(unlisten).toHaveBeenCalled());
    store().toggleBlack();
    expect(sent).toHaveLength(1);
  });
});

describe("countdownTicker", () => {
  it("ticks at once and every second while a countdown shows, live or in preview, and stops after", () => {
    store().syncItems([song, count], { reset: true });
    stops.push(countdownTicker(liveStore));
    vi.advanceTimersByTime(3000);
    expect(store().clock).toBe(T0);
    vi.setSystemTime(T0 + 10);
    store().cue({ itemId: "cd", index: 0 });
    expect(store().clock).toBe(T0 + 10);
    vi.advanceTimersByTime(2000);
    expect(store().clock).toBe(T0 + 2010);
    store().cue({ itemId: "song", index: 0 });
    vi.advanceTimersByTime(5000);
    expect(store().clock).toBe(T0 + 2010);
  });

  it("keeps ticking for a live countdown whose text is cleared, and the live frame counts down", () => {
    const { host, sent } = fakeHost();
    store().syncItems([count, song], { reset: true });
    stops.push(startLiveServices(liveStore, host));
    store().take();
    store().cue({ itemId: "song", index: 0 });
    vi.advanceTimersByTime(3000);
    expect(sent.at(-1)!.frame.text!.lines).toEqual(["04:57"]);
    store().clearLayer("text");
    vi.advanceTimersByTime(2000);
    expect(store().clock).toBe(T0 + 5000);
  });
});

describe("overlayExpiry", () => {
  it("clears an alert at its expiry, and a replaced alert keeps its own time", () => {
    stops.push(overlayExpiry(liveStore));
    store().setAlert({ message: "Uno", position: "top", mode: "banner", durationSec: 10 });
    vi.advanceTimersByTime(4000);
    store().setAlert({ message: "Dos", position: "top", mode: "banner", durationSec: 10 });
    vi.advanceTimersByTime(6000);
    expect(store().layers.alerts?.message).toBe("Dos");
    vi.advanceTimersByTime(4000);
    expect(store().layers.alerts).toBeNull();
  });

  it("leaves an overlay without expiry, and a lower third expires on its own timer", () => {
    stops.push(overlayExpiry(liveStore));
    store().setAlert({ message: "Fijo", position: "bottom", mode: "ticker", durationSec: null });
    store().setLowerThird({ name: "Ana", style: "bar", durationSec: 5 });
    vi.advanceTimersByTime(5000);
    expect(store().layers.lowerThird).toBeNull();
    vi.advanceTimersByTime(3600000);
    expect(store().layers.alerts?.message).toBe("Fijo");
  });
});

describe("loopTimer", () => {
  it("steps every interval, restarts on a new interval and stops with the loop", () => {
    store().syncItems([news, song, poster], { reset: true });
    stops.push(loopTimer(liveStore));
    store().startLoop(5);
    expect(store().live).toEqual({ itemId: "ann", index: 0 });
    vi.advanceTimersByTime(5000);
    expect(store().live).toEqual({ itemId: "img", index: 0 });
    vi.advanceTimersByTime(3000);
    store().setLoopInterval(10);
    vi.advanceTimersByTime(9999);
    expect(store().live).toEqual({ itemId: "img", index: 0 });
    vi.advanceTimersByTime(1);
    expect(store().live).toEqual({ itemId: "ann", index: 0 });
    store().clearAll();
    vi.advanceTimersByTime(60000);
    expect(store().live).toEqual({ itemId: "ann", index: 0 });
    expect(vi.getTimerCount()).toBe(0);
  });
});
