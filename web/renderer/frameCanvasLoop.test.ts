import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RecordingContext } from "../test/recordingContext";
import { baseFrame, defaultBranding, defaultTheme, type Frame } from "./frame";
import { backingSize, fadeOpacity, FrameCanvasLoop, type LoopHost } from "./frameCanvasLoop";
import { setRenderLog } from "./log";
import { paintFrame } from "./painter";
import { frameMediaSources, imageCache, inUseSources, lookupImage, lookupVideo, preloadBackground, pruneMediaCaches, videoCache } from "./mediaCache";

class FakeHost implements LoopHost {
  callbacks = new Map<number, (time: number) => void>();
  next = 0;
  time = 0;
  created: RecordingContext[] = [];
  // The snapshot is the first canvas the loop creates, the still picture the second.
  get snapshot(): RecordingContext {
    return this.created[0];
  }
  get still(): RecordingContext {
    return this.created[1];
  }
  requestFrame(callback: (time: number) => void): number {
    this.callbacks.set(++this.next, callback);
    return this.next;
  }
  cancelFrame(id: number): void {
    this.callbacks.delete(id);
  }
  now(): number {
    return this.time;
  }
  createCanvas(): HTMLCanvasElement {
    const ctx = new RecordingContext();
    this.created.push(ctx);
    return fakeCanvas(ctx);
  }
  // Runs one animation frame at the given time.
  frame(time: number): void {
    this.time = time;
    const due = [...this.callbacks.values()];
    this.callbacks.clear();
    due.forEach((callback) => callback(time));
  }
}

function fakeCanvas(ctx: RecordingContext | null): HTMLCanvasElement {
  return { width: 1920, height: 1080, getContext: () => ctx } as unknown as HTMLCanvasElement;
}

const text = (line: string): Frame => ({ ...baseFrame(defaultTheme, defaultBranding), text: { slideId: line, lines: [line] } });
const withImage = (line: string, src: string): Frame => ({ ...text(line), media: { kind: "image", src, fit: "cover" } });

type PaintMock = ReturnType<typeof vi.fn<(ctx: CanvasRenderingContext2D, frame: Frame, repaint: () => void, options: { from?: number; to?: number }) => boolean>>;

function setup(first: Frame = text("uno"), paint: PaintMock = vi.fn(() => false)) {
  const host = new FakeHost();
  const ctx = new RecordingContext();
  const loop = new FrameCanvasLoop(fakeCanvas(ctx), first, host, paint);
  expect(loop.start()).toBe(true);
  const painted = () => paint.mock.calls.map(([, frame]) => frame.text?.lines[0]);
  return { host, ctx, loop, paint, painted };
}

let logged: string[];
beforeEach(() => {
  logged = [];
  setRenderLog((line) => logged.push(line));
  imageCache.clear();
  videoCache.clear();
  inUseSources.clear();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("repainting", () => {
  it("paints the first frame at the first animation frame, then stays idle", () => {
    const { host, painted, ctx } = setup();
    host.frame(16);
    host.frame(32);
    host.frame(48);
    expect(painted()).toEqual(["uno"]);
    expect(ctx.ops("drawImage")).toHaveLength(1);
    expect(ctx.ops("setTransform").map((call) => call.args)).toEqual([[1, 0, 0, 1, 0, 0]]);
  });

  it("the same frame, or an equal one, costs no repaint whatever its transition time", () => {
    const { host, loop, painted } = setup();
    host.frame(16);
    loop.show(loop.frame, 300);
    loop.show(JSON.parse(JSON.stringify(loop.frame)), 300);
    host.frame(32);
    host.frame(48);
    expect(painted()).toEqual(["uno"]);
  });

  it("asks for no animation frame while the picture is still, and for one when it changes", () => {
    const { host, loop, painted } = setup();
    expect(host.callbacks.size).toBe(1);
    host.frame(16);
    expect(host.callbacks.size).toBe(0);
    loop.show(text("dos"), 0);
    loop.resize(960, 540, 1);
    expect(host.callbacks.size).toBe(1);
    host.frame(32);
    expect(host.callbacks.size).toBe(0);
    expect(painted()).toEqual(["uno", "dos"]);
  });

  it("asks for animation frames only until a crossfade ends", () => {
    const { host, loop } = setup();
    host.frame(1000);
    loop.show(text("dos"), 300);
    [1100, 1200, 1300].forEach((t) => host.frame(t));
    expect(host.callbacks.size).toBe(0);
  });

  it("keeps painting every animation frame while the painter reports movement", () => {
    const { host, painted } = setup(text("uno"), vi.fn(() => true));
    [16, 32, 48].forEach((t) => host.frame(t));
    expect(painted()).toHaveLength(3);
  });

  it("scales the logical picture to the canvas size", () => {
    const { host, loop } = setup();
    loop.resize(960, 540, 1);
    host.frame(16);
    expect(host.still.transform).toEqual([0.5, 0, 0, 0.5, 0, 0]);
  });

  it("keeps the layers below a ticker as a picture and paints only the ticker again", () => {
    const ticker: Frame = { ...text("uno"), alerts: { message: "Aviso", position: "bottom", mode: "ticker", startedAt: 0, expiresAt: null } };
    const paint: PaintMock = vi.fn((_ctx, _frame, _repaint, options) => options.from !== undefined);
    const { host } = setup(ticker, paint);
    [16, 32, 48].forEach((t) => host.frame(t));
    const ranges = paint.mock.calls.map(([, , , options]) => [options.from, options.to]);
    expect(ranges).toEqual([
      [undefined, 4],
      [4, undefined],
      [4, undefined],
      [4, undefined],
    ]);
  });

  it("after the first paint of a ticker frame only the ticker's band is painted again", () => {
    const ticker: Frame = { ...text("uno"), alerts: { message: "Aviso", position: "bottom", mode: "ticker", startedAt: 0, expiresAt: null } };
    const { host, ctx, loop } = setup(ticker, vi.fn(() => true));
    loop.resize(960, 540, 1);
    [16, 32, 48].forEach((t) => host.frame(t));
    const stills = ctx.ops("drawImage").map((call) => call.clipped);
    expect(stills).toEqual([false, true, true]);
    expect(ctx.ops("rect").map((call) => call.args)).toEqual([
      [0, 485, 960, 55],
      [0, 485, 960, 55],
    ]);
  });

  it.each([
    [960, 540, 3, [1920, 1080]],
    [960, 540, 1.5, [1440, 810]],
    [960, 540, undefined, [960, 540]],
    [0.2, 0, 1, [1, 1]],
  ])("a canvas shown %f × %f at ratio %s is backed by %j pixels", (w, h, ratio, size) => {
    expect([backingSize(w, ratio), backingSize(h, ratio)]).toEqual(size);
  });
});

describe("crossfade", () => {
  it("lays the new frame over a snapshot of the screen, easing in and out, painting it once", () => {
    const { host, ctx, loop, painted } = setup();
    host.frame(1000);
    loop.show(text("dos"), 300);
    expect(host.snapshot.ops("drawImage")).toHaveLength(1);
    const alphaAt = (t: number) => {
      host.frame(1000 + t);
      const draws = ctx.ops("drawImage");
      expect(draws.at(-2)!.globalAlpha).toBe(1);
      return draws.at(-1)!.globalAlpha;
    };
    expect(alphaAt(60)).toBeCloseTo(0.08, 6);
    expect(alphaAt(150)).toBeCloseTo(0.5, 6);
    expect(alphaAt(300)).toBe(1);
    host.frame(1400);
    expect(ctx.ops("drawImage").length).toBe(1 + 3 * 2);
    expect(painted()).toEqual(["uno", "dos"]);
  });

  it("a transition time of 0 cuts without a snapshot", () => {
    const { host, ctx, loop, painted } = setup();
    host.frame(16);
    loop.show(text("dos"), 0);
    host.frame(32);
    host.frame(48);
    expect(host.snapshot.ops("drawImage")).toHaveLength(0);
    expect(ctx.ops("drawImage").map((call) => call.globalAlpha)).toEqual([1, 1]);
    expect(painted()).toEqual(["uno", "dos"]);
  });

  it("a countdown's tick on the same slide cuts, so the words alone change, once", () => {
    const { host, ctx, loop, painted } = setup(text("05:00"));
    host.frame(1000);
    loop.show({ ...text("04:59"), text: { slideId: "05:00", lines: ["04:59"] } }, 300);
    [1016, 1032, 1048].forEach((t) => host.frame(t));
    expect(host.snapshot.ops("drawImage")).toHaveLength(0);
    expect(painted()).toEqual(["05:00", "04:59"]);
    expect(ctx.ops("drawImage").map((call) => call.globalAlpha)).toEqual([1, 1]);
  });

  it.each([
    [0, 0],
    [0.2, 0.08],
    [0.5, 0.5],
    [0.8, 0.92],
    [1, 1],
    [-0.5, 0],
  ])("the fade's opacity at %f is %f", (p, alpha) => {
    expect(fadeOpacity(p)).toBeCloseTo(alpha, 6);
  });
});

describe("waiting for media", () => {
  it("a frame whose image is still loading shows after at most 500 ms", () => {
    vi.useFakeTimers();
    const { host, loop, painted } = setup();
    host.frame(16);
    loop.show(withImage("dos", "slow.png"), 0);
    vi.advanceTimersByTime(499);
    host.frame(32);
    expect(painted()).toEqual(["uno"]);
    vi.advanceTimersByTime(1);
    host.frame(48);
    expect(painted()).toEqual(["uno", "dos"]);
  });

  it("shows the frame as soon as its image settles", async () => {
    const { host, loop, painted } = setup();
    loop.show(withImage("dos", "fast.png"), 0);
    imageCache.get("fast.png")!.image.dispatchEvent(new Event("load"));
    await Promise.resolve();
    await Promise.resolve();
    host.frame(16);
    expect(painted()).toEqual(["dos"]);
  });

  it("the same frame sent again while it waits keeps its 500 ms limit", () => {
    vi.useFakeTimers();
    const { host, loop, painted } = setup();
    host.frame(16);
    loop.show(withImage("dos", "slow.png"), 0);
    vi.advanceTimersByTime(300);
    loop.show(withImage("dos", "slow.png"), 0);
    vi.advanceTimersByTime(200);
    host.frame(32);
    expect(painted()).toEqual(["uno", "dos"]);
  });

  it("a video that failed once holds no later frame back", () => {
    vi.useFakeTimers();
    const { host, loop, painted } = setup();
    host.frame(16);
    const withVideo = (line: string): Frame => ({ ...text(line), media: { kind: "video", src: "broken.mp4", fit: "cover" } });
    loop.show(withVideo("dos"), 0);
    const video = videoCache.get("broken.mp4")!;
    Object.defineProperty(video, "error", { value: { code: 4 }, configurable: true });
    video.dispatchEvent(new Event("error"));
    vi.advanceTimersByTime(0);
    loop.show(withVideo("tres"), 0);
    host.frame(32);
    expect(new Set(painted())).toEqual(new Set(["uno", "tres"]));
  });

  it("a failed video is still: once painted, the canvas asks for no more animation frames", () => {
    const video = (src: string) => ({ kind: "video" as const, src, fit: "cover" as const });
    lookupVideo("dead-bg.mp4");
    lookupVideo("dead.mp4");
    for (const src of ["dead-bg.mp4", "dead.mp4"]) Object.defineProperty(videoCache.get(src)!, "error", { value: { code: 4 } });
    const { host } = setup({ ...text("uno"), background: video("dead-bg.mp4"), media: video("dead.mp4") }, vi.fn(paintFrame) as PaintMock);
    host.frame(16);
    host.frame(32);
    expect(host.callbacks.size).toBe(0);
  });

  it("a frame still waiting when the next one arrives is never shown", () => {
    vi.useFakeTimers();
    const { host, loop, painted } = setup();
    host.frame(16);
    loop.show(withImage("dos", "slow.png"), 0);
    loop.show(text("tres"), 0);
    host.frame(32);
    vi.advanceTimersByTime(1000);
    host.frame(48);
    expect(painted()).toEqual(["uno", "tres"]);
  });
});

describe("videos", () => {
  const video = (src: string) => ({ kind: "video" as const, src, fit: "cover" as const });
  const withVideo = (line: string, src: string): Frame => ({ ...text(line), media: video(src) });
  // A cached player that has its data and stands at the given second.
  function playerAt(src: string, seconds: number): HTMLVideoElement {
    lookupVideo(src);
    const player = videoCache.get(src)!;
    Object.defineProperty(player, "readyState", { value: 4, configurable: true });
    player.currentTime = seconds;
    return player;
  }

  it("loop by playing again from the start when they end, not through the element's own loop", () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(() => Promise.resolve());
    const player = playerAt("clip.mp4", 20);
    expect(player.loop).toBe(false);
    play.mockClear();
    player.dispatchEvent(new Event("ended"));
    expect(player.currentTime).toBe(0);
    expect(play).toHaveBeenCalledTimes(1);
    play.mockRestore();
  });

  // One canvas shows `first`, then is handed `next`; another canvas of the window shows `other`.
  it.each([
    ["on air, a video that comes on screen", true, text("uno"), withVideo("v", "clip.mp4"), null, 0],
    ["on air, a video the Preview monitor already plays", true, text("uno"), withVideo("v", "clip.mp4"), withVideo("p", "clip.mp4"), 0],
    ["on air, a video that stays while the slide changes", true, withVideo("uno", "clip.mp4"), withVideo("dos", "clip.mp4"), null, 7],
    ["on air, a video background under a new medium", true, { ...text("uno"), background: video("clip.mp4") }, { ...withVideo("dos", "other.mp4"), background: video("clip.mp4") }, null, 7],
    ["in preview, a video no other canvas shows", false, text("uno"), withVideo("v", "clip.mp4"), null, 0],
    ["in preview, a video the output shows", false, text("uno"), withVideo("v", "clip.mp4"), withVideo("live", "clip.mp4"), 7],
  ])("%s", (_name, onAir, first, next, other, expected) => {
    const player = playerAt("clip.mp4", 0);
    if (other) setup(other);
    const { loop } = setup(first);
    player.currentTime = 7;
    loop.onAir = onAir;
    loop.show(next, 0);
    expect(player.currentTime).toBe(expected);
  });

  it("a canvas that shows the output from its first frame starts the video from the beginning", () => {
    const player = playerAt("clip.mp4", 7);
    const host = new FakeHost();
    const loop = new FrameCanvasLoop(fakeCanvas(new RecordingContext()), withVideo("v", "clip.mp4"), host, vi.fn(() => false));
    loop.onAir = true;
    loop.start();
    expect(player.currentTime).toBe(0);
  });

  it("a frame whose video goes back to the start shows once the player is there", () => {
    vi.useFakeTimers();
    const player = playerAt("clip.mp4", 7);
    Object.defineProperty(player, "seeking", { get: () => player.currentTime === 0 && !seeked, configurable: true });
    let seeked = false;
    const { host, loop, painted } = setup();
    loop.onAir = true;
    host.frame(16);
    loop.show(withVideo("v", "clip.mp4"), 0);
    host.frame(32);
    expect(painted()).toEqual(["uno"]);
    seeked = true;
    player.dispatchEvent(new Event("seeked"));
    return Promise.resolve().then(() => Promise.resolve()).then(() => {
      host.frame(48);
      expect(new Set(painted())).toEqual(new Set(["uno", "v"]));
    });
  });
});

describe("painting errors", () => {
  it("a failing new frame gives way to the last good one, logged at most once per 5 s", () => {
    const paint: PaintMock = vi.fn((_ctx, frame) => {
      if (frame.text?.lines[0] === "malo") throw new Error("pincel roto");
      return false;
    });
    const { host, loop, painted } = setup(text("uno"), paint);
    host.frame(16);
    loop.show(text("malo"), 300);
    host.frame(32);
    host.frame(48);
    expect(painted()).toEqual(["uno", "malo", "uno"]);
    expect(logged).toHaveLength(1);
    expect(logged[0]).toMatch(/^Fallo al dibujar un frame: pincel roto\n/);
    loop.show(text("malo"), 0);
    host.frame(64);
    expect(logged).toHaveLength(1);
  });

  it("with no good frame the canvas turns black and stays idle", () => {
    const { host, ctx, painted } = setup(
      text("malo"),
      vi.fn(() => {
        throw "sin contexto";
      }),
    );
    host.frame(16);
    host.frame(32);
    expect(painted()).toEqual(["malo"]);
    expect(ctx.ops("fillRect").map((call) => [call.fillStyle, call.args])).toEqual([["#000", [0, 0, 1920, 1080]]]);
    expect(logged).toEqual(["Fallo al dibujar un frame: sin contexto"]);
  });

  it("a canvas without a 2D context runs no loop", () => {
    const host = new FakeHost();
    const loop = new FrameCanvasLoop(fakeCanvas(null), text("uno"), host);
    expect(loop.start()).toBe(false);
    expect(host.callbacks.size).toBe(0);
  });
});

describe("media caches", () => {
  const logo = { src: "logo.png", aspect: 2, display: { position: "center" as const, size: 10, opacity: 90, margin: 3 } };
  it.each([
    ["the theme's image background", { background: null, theme: { ...defaultTheme, background: { kind: "image" as const, src: "t.png", fit: "cover" as const } } }, [["image", "t.png"]]],
    ["a video background over the theme's", { background: { kind: "video" as const, src: "b.mp4", fit: "cover" as const } }, [["video", "b.mp4"]]],
    ["a medium and an announcement image", { media: { kind: "video" as const, src: "m.mp4", fit: "contain" as const }, announcement: { title: "", body: "", image: { src: "a.png" }, layout: "image_left" as const } }, [["video", "m.mp4"], ["image", "a.png"]]],
    ["the logo when props show", { props: { kind: "watermark" as const }, branding: { ...defaultBranding, logo } }, [["image", "logo.png"]]],
    ["no logo without props", { branding: { ...defaultBranding, logo } }, []],
  ])("a frame's media: %s", (_name, parts, sources) => {
    expect(frameMediaSources({ ...text("uno"), ...parts }).map((source) => [source.kind, source.src])).toEqual(sources);
  });

  it("preloading a theme background starts its image or video", () => {
    preloadBackground({ kind: "image", src: "pre.png", fit: "cover" });
    preloadBackground({ kind: "video", src: "pre.mp4", fit: "cover" });
    preloadBackground({ kind: "color", color: "#000" });
    expect(imageCache.get("pre.png")!.image.getAttribute("src")).toBe("pre.png");
    const video = videoCache.get("pre.mp4")!;
    expect([video.muted, video.getAttribute("src")]).toEqual([true, "pre.mp4"]);
    expect([imageCache.size, videoCache.size]).toEqual([1, 1]);
  });

  it("keep the 32 most recently used images that are no longer shown", () => {
    for (let i = 0; i < 40; i++) lookupImage(`img${i}.png`, () => {});
    lookupImage("img0.png", () => {});
    pruneMediaCaches();
    expect([...imageCache.keys()]).toEqual([...Array.from({ length: 31 }, (_, i) => `img${i + 9}.png`), "img0.png"]);
  });

  it("never drop what a canvas shows, and release all but 2 idle videos", () => {
    const { loop } = setup({ ...text("uno"), background: { kind: "video", src: "shown.mp4", fit: "cover" } });
    for (let i = 0; i < 4; i++) lookupVideo(`v${i}.mp4`);
    lookupVideo("shown.mp4");
    const released = videoCache.get("v0.mp4")!;
    pruneMediaCaches();
    expect([...videoCache.keys()]).toEqual(["v2.mp4", "v3.mp4", "shown.mp4"]);
    expect(released.hasAttribute("src")).toBe(false);
    loop.stop();
    expect(inUseSources.size).toBe(0);
  });
});
