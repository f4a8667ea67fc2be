import { describe, expect, it, vi } from "vitest";
import { RecordingContext, fontSize, type FakeGradient } from "../test/recordingContext";
import { baseFrame, defaultBranding, defaultTheme, type Branding, type Frame, type ResolvedTheme } from "./frame";
import type { MediaLookups } from "./mediaLookups";
import { firstMovingLayer, layerCount, movingStrip, paintFrame } from "./painter";

const NOW = 1_000_000;
const TOP = 1080 * 0.13;
const BOTTOM = 1080 - TOP;

function image(width = 800, height = 600): HTMLImageElement {
  return { naturalWidth: width, naturalHeight: height, complete: true } as HTMLImageElement;
}

function lookups(images: Record<string, HTMLImageElement | null> = {}, videos: Record<string, HTMLVideoElement | null> = {}): MediaLookups {
  return { image: (src) => images[src] ?? null, video: (src) => videos[src] ?? null };
}

function theme(overrides: Partial<ResolvedTheme["text"]> = {}, rest: Partial<ResolvedTheme> = {}): ResolvedTheme {
  return { ...defaultTheme, ...rest, text: { ...defaultTheme.text, ...overrides } };
}

function frame(parts: Partial<Frame> = {}, t: ResolvedTheme = defaultTheme, branding: Branding = defaultBranding): Frame {
  return { ...baseFrame(t, branding), ...parts };
}

function paint(f: Frame, media: MediaLookups = lookups(), now = NOW) {
  const ctx = new RecordingContext();
  const errors: [string, unknown][] = [];
  const animated = paintFrame(ctx.asContext(), f, () => {}, { now, lookups: media, onError: (what, error) => errors.push([what, error]) });
  return { ctx, animated, errors };
}

function textCalls(ctx: RecordingContext, text: string) {
  return ctx.ops("fillText").filter((call) => call.args[0] === text);
}

const slide = (lines: string[], reference?: string) => ({ slideId: "s1", lines, ...(reference === undefined ? {} : { reference }) });
const logoBranding = (position = "bottom_right", aspect = 2): Branding => ({
  ...defaultBranding,
  name: "Iglesia Central",
  logo: { src: "logo.png", aspect, display: { position: position as "center", size: 10, opacity: 80, margin: 2 } },
});

describe("black and background", () => {
  it("paints only black, even over a ticker and a video background, and reports no animation", () => {
    const { ctx, animated } = paint(
      frame({
        black: true,
        text: slide(["Hola"]),
        background: { kind: "video", src: "v.mp4", fit: "cover" },
        alerts: { message: "Aviso", position: "bottom", mode: "ticker", startedAt: NOW, expiresAt: null },
      }),
    );
    expect(ctx.calls.map((call) => [call.op, call.fillStyle, call.args])).toEqual([["fillRect", "#000", [0, 0, 1920, 1080]]]);
    expect(animated).toBe(false);
  });

  it.each([
    [0, [960, 1080, 960, 0]],
    [90, [0, 540, 1920, 540]],
    [180, [960, 0, 960, 1080]],
  ])("a gradient at %i degrees follows the CSS angle convention", (angle, coords) => {
    const { ctx } = paint(frame({ background: { kind: "gradient", from: "#111111", to: "#222222", angle } }));
    const gradient = ctx.ops("fillRect")[1].fillStyle as FakeGradient;
    gradient.coords.forEach((value, i) => expect(value).toBeCloseTo(coords[i], 6));
    expect(gradient.stops).toEqual([
      [0, "#111111"],
      [1, "#222222"],
    ]);
  });

  it("a null background takes the theme's and the theme's dim darkens only the background", () => {
    const t = theme({}, { background: { kind: "color", color: "#123456" }, dim: 40 });
    const { ctx } = paint(frame({ background: null, text: slide(["Hola"]) }, t));
    const fills = ctx.ops("fillRect").map((call) => call.fillStyle);
    expect(fills).toEqual(["#000", "#123456", "rgba(0,0,0,0.4)"]);
    expect(ctx.calls.findIndex((c) => c.op === "fillText")).toBeGreaterThan(ctx.calls.findIndex((c) => c.fillStyle === "rgba(0,0,0,0.4)"));
  });

  it.each([
    ["cover", 800, 600, [0, -180, 1920, 1440]],
    ["contain", 800, 600, [240, 0, 1440, 1080]],
  ])("an image background is fitted by %s", (fit, w, h, rect) => {
    const { ctx, animated } = paint(frame({ background: { kind: "image", src: "a.png", fit: fit as "cover" } }), lookups({ "a.png": image(w, h) }));
    expect(ctx.ops("drawImage")[0].args.slice(1)).toEqual(rect);
    expect(animated).toBe(false);
  });

  it("a video background or medium counts as animated before it has a frame", () => {
    expect(paint(frame({ background: { kind: "video", src: "v.mp4", fit: "cover" } })).animated).toBe(true);
    expect(paint(frame({ media: { kind: "video", src: "v.mp4", fit: "cover" } })).animated).toBe(true);
    expect(paint(frame({ media: { kind: "image", src: "missing.png", fit: "cover" } })).animated).toBe(false);
  });
});

describe("slide text", () => {
  it("centres one fitting line at the theme size with the theme's shadow", () => {
    const { ctx } = paint(frame({ text: slide(["Hola"]) }));
    const [call] = textCalls(ctx, "Hola");
    expect(call.args).toEqual(["Hola", 960, 540]);
    expect(call.font).toBe(`700 104px ${defaultTheme.text.fontFamily}`);
    expect(call.textAlign).toBe("center");
    expect([call.shadowColor, call.shadowBlur, call.shadowOffsetY]).toEqual(["rgba(0,0,0,0.75)", 18, 5]);
  });

  it("auto mode tries sizes in steps of 4 and stops at the first that fits", () => {
    // 40 characters are 2080 wide at 104 (two lines of 20); nine lines need a smaller size.
    const lines = Array.from({ length: 9 }, (_, i) => `linea${i}`);
    const ctx = new RecordingContext();
    const fonts: number[] = [];
    const spy = new Proxy(ctx, {
      set(target, key, value) {
        if (key === "font" && String(value).startsWith("700 ")) fonts.push(fontSize(value));
        return Reflect.set(target, key, value, target);
      },
      get(target, key) {
        const value = Reflect.get(target, key, target);
        return typeof value === "function" ? value.bind(target) : value;
      },
    });
    paintFrame(spy as unknown as CanvasRenderingContext2D, frame({ text: slide(lines) }), () => {}, { now: NOW, lookups: lookups() });
    // 9 lines fit when 9 × size × 1.22 ≤ 799.2: size ≤ 72.8, so 104, 100, …, 72.
    expect([...new Set(fonts)]).toEqual([104, 100, 96, 92, 88, 84, 80, 76, 72]);
    expect(textCalls(ctx, "linea0")[0].font).toContain(" 72px ");
  });

  it("text that does not fit even at 28 is painted at 28 and spills equally past both margins", () => {
    const lines = Array.from({ length: 30 }, () => "x");
    const { ctx } = paint(frame({ text: slide(lines) }));
    const drawn = ctx.ops("fillText");
    expect(drawn).toHaveLength(30);
    expect(drawn.every((call) => call.font.includes(" 28px "))).toBe(true);
    const pitch = 28 * 1.22;
    const first = drawn[0].args[2] as number;
    const last = drawn[29].args[2] as number;
    expect(first - pitch / 2 - TOP).toBeCloseTo(BOTTOM - (last + pitch / 2), 6);
    expect(first).toBeLessThan(TOP);
  });

  it.each([
    ["fixed", 60, 60],
    ["auto", 24, 28],
  ] as const)("%s mode with size %i paints at %i", (sizeMode, size, painted) => {
    const { ctx } = paint(frame({ text: slide(["Hola"]) }, theme({ sizeMode, size })));
    expect(textCalls(ctx, "Hola")[0].font).toContain(` ${painted}px `);
  });

  it("wraps greedily, never breaks a word and keeps empty paragraphs as lines", () => {
    // Wrap width 1651.2 is 31 characters at 104 px.
    const long = "x".repeat(40);
    const { ctx } = paint(frame({ text: slide([`uno   dos ${long} tres`, ""]) }, theme({ sizeMode: "fixed" })));
    expect(ctx.texts()).toEqual(["uno dos", long, "tres", ""]);
  });

  it.each([
    ["left", 134.4],
    ["right", 1785.6],
    ["center", 960],
  ] as const)("aligns %s at x %f", (align, x) => {
    const { ctx } = paint(frame({ text: slide(["Hola"]) }, theme({ align })));
    expect(textCalls(ctx, "Hola")[0].args[1]).toBeCloseTo(x, 6);
    expect(textCalls(ctx, "Hola")[0].textAlign).toBe(align);
  });

  it.each([
    ["top", TOP + 63.44],
    ["bottom", BOTTOM - 63.44],
  ] as const)("vertical alignment %s places the block against its margin", (verticalAlign, y) => {
    const { ctx } = paint(frame({ text: slide(["Hola"]) }, theme({ verticalAlign })));
    expect(textCalls(ctx, "Hola")[0].args[2]).toBeCloseTo(y, 6);
  });

  it("places the reference line by its position, with its own size, weight and colour", () => {
    const fixed = (position: ResolvedTheme["reference"]["position"], size = 50) =>
      theme({ sizeMode: "fixed", size: 100 }, { reference: { position, size, color: "#D4A76A" } });
    const at = (t: ResolvedTheme) => {
      const { ctx } = paint(frame({ text: slide(["Hola"], "Juan 3:16") }, t));
      return { line: textCalls(ctx, "Hola")[0], ref: textCalls(ctx, "Juan 3:16")[0] };
    };
    const top = at(fixed("top"));
    expect(top.ref.font).toBe(`600 50px ${defaultTheme.text.fontFamily}`);
    expect(top.ref.fillStyle).toBe("#D4A76A");
    expect(top.ref.args[2]).toBeCloseTo(TOP + 37.5, 6);
    // The text area starts 75 lower: the middle of the remaining area.
    expect(top.line.args[2]).toBeCloseTo(TOP + 75 + (BOTTOM - TOP - 75) / 2, 6);
    expect(at(fixed("bottom")).ref.args[2]).toBeCloseTo(BOTTOM - 37.5, 6);
    const below = at(fixed("below"));
    expect((below.ref.args[2] as number) - (below.line.args[2] as number)).toBeCloseTo(61 + 37.5, 6);
    expect(at(fixed("top", 20)).ref.font).toContain(" 24px ");
  });

  it("an empty reference or a hidden position reserves no strip", () => {
    for (const [reference, position] of [["", "below"], ["Juan 3:16", "hidden"]] as const) {
      const { ctx } = paint(frame({ text: slide(["Hola"], reference) }, theme({}, { reference: { ...defaultTheme.reference, position } })));
      expect(ctx.texts()).toEqual(["Hola"]);
      expect(textCalls(ctx, "Hola")[0].args[2]).toBe(540);
    }
  });

  it("upper-cases lines and reference together", () => {
    const { ctx } = paint(frame({ text: slide(["Él es señor"], "Salmo 23") }, theme({ uppercase: true })));
    expect(ctx.texts()).toEqual(["ÉL ES SEÑOR", "SALMO 23"]);
  });

  it("an outline is stroked twice as wide with the shadow, then filled without it", () => {
    const { ctx } = paint(frame({ text: slide(["Hola"]) }, theme({ outline: { width: 3, color: "#112233" }, shadow: { blur: 0, opacity: 50 } })));
    const [stroke] = ctx.ops("strokeText");
    const [fill] = textCalls(ctx, "Hola");
    expect([stroke.lineWidth, stroke.strokeStyle, stroke.shadowColor]).toEqual([6, "#112233", "transparent"]);
    expect([fill.shadowColor, fill.shadowBlur, fill.fillStyle]).toEqual(["transparent", 0, "#FAFAFA"]);
  });
});

describe("announcements", () => {
  const announcement = (layout: "text_only" | "image_background" | "image_left" | "image_right", image = true) => ({
    title: "Cena",
    body: "Sábado 20:00\nTraigan algo",
    image: image ? { src: "poster.png" } : null,
    layout,
  });

  it.each([
    ["text_only", true, 960, "center"],
    ["image_left", true, 896.4, "left"],
    ["image_right", true, 110, "left"],
    ["image_background", true, 120, "left"],
    ["image_left", false, 960, "center"],
  ] as const)("layout %s (image %s) sets the title at x %f, %s", (layout, withImage, x, align) => {
    const { ctx } = paint(frame({ announcement: announcement(layout), text: slide(["oculto"]) }), lookups(withImage ? { "poster.png": image() } : {}));
    const title = textCalls(ctx, "Cena")[0];
    expect([title.args[1], title.textAlign, title.fillStyle, title.font]).toEqual([x, align, "#D4A76A", `800 96px ${defaultTheme.text.fontFamily}`]);
    expect(ctx.texts()).not.toContain("oculto");
    const body = textCalls(ctx, "Sábado 20:00")[0];
    expect([body.fillStyle, body.font]).toEqual(["#FAFAFA", `500 56px ${defaultTheme.text.fontFamily}`]);
  });

  it("centres the block between 90 and 990 with an accent bar under the title", () => {
    const { ctx } = paint(frame({ announcement: announcement("text_only") }));
    const total = 96 * 1.15 + 40 + 2 * 56 * 1.3;
    const start = 90 + (900 - total) / 2;
    expect(textCalls(ctx, "Cena")[0].args[2]).toBeCloseTo(start + 55.2, 6);
    expect(ctx.ops("roundRect")[0].args).toEqual([885, start + 110.4 + 8, 150, 8, 4]);
    expect(textCalls(ctx, "Traigan algo")[0].args[2]).toBeCloseTo(start + 110.4 + 40 + 72.8 + 36.4, 6);
  });

  it("image_background covers the canvas, shades it and sits on the bottom line", () => {
    const { ctx } = paint(frame({ announcement: announcement("image_background") }), lookups({ "poster.png": image(800, 600) }));
    expect(ctx.ops("drawImage")[0].args.slice(1)).toEqual([0, -180, 1920, 1440]);
    const shade = ctx.ops("fillRect").filter((call) => typeof call.fillStyle === "object").at(-1)!.fillStyle as FakeGradient;
    expect(shade.coords).toEqual([0, 324, 0, 1080]);
    const lastBody = textCalls(ctx, "Traigan algo")[0];
    expect((lastBody.args[2] as number) + 36.4).toBeCloseTo(990, 6);
  });

  it("image_left clips the picture into its box", () => {
    const { ctx } = paint(frame({ announcement: announcement("image_left") }), lookups({ "poster.png": image(800, 600) }));
    const draw = ctx.ops("drawImage")[0];
    expect(draw.clipped).toBe(true);
    expect(ctx.ops("rect")[0].args).toEqual([0, 0, 806.4, 1080]);
    expect(draw.args.slice(1)).toEqual([(806.4 - 1440) / 2, 0, 1440, 1080]);
  });

  it("shrinks title and body together until the text fits in 900", () => {
    const body = Array.from({ length: 16 }, (_, i) => `renglón ${i}`).join("\n");
    const { ctx } = paint(frame({ announcement: { title: "Aviso", body, image: null, layout: "text_only" } }));
    // After k steps the total is 1315.2 − 67k; it first fits at k = 7: title 68, body 35.
    expect(textCalls(ctx, "Aviso")[0].font).toContain(" 68px ");
    expect(textCalls(ctx, "renglón 0")[0].font).toContain(" 35px ");
  });
});

describe("lower third", () => {
  const lowerThird = (style: "bar" | "band", role: string | null, title: string | null, startedAt = NOW - 1000) => ({
    name: "Ana Pérez",
    role,
    title,
    style,
    startedAt,
    expiresAt: null,
  });

  it.each([
    ["bar", null, null, "roundRect", [96, 848, 136]],
    ["bar", "Pastora", "Iglesia", "roundRect", [96, 750, 234]],
    ["band", null, null, "fillRect", [0, 944, 136]],
    ["band", "Pastora", "Iglesia", "fillRect", [0, 846, 234]],
  ] as const)("%s with role %s and title %s spans its box", (style, role, title, op, [x, y, h]) => {
    const { ctx } = paint(frame({ lowerThird: lowerThird(style, role, title) }));
    const box = ctx.ops(op).find((call) => call.args[0] === x && call.args[1] === y)!;
    expect(box.args[3]).toBe(h);
    expect(y + h).toBe(style === "bar" ? 984 : 1080);
    const name = textCalls(ctx, "Ana Pérez")[0];
    expect(name.args).toEqual(["Ana Pérez", style === "bar" ? 166 : 144, y + 30 + 38, style === "bar" ? 1658 : 1680]);
    expect(name.fillStyle).toBe(style === "bar" ? "#FFFFFF" : "#0B0B0B");
  });

  it("the bar card is as wide as its widest row and carries the accent", () => {
    const { ctx } = paint(frame({ lowerThird: lowerThird("bar", "Pastora", null) }));
    expect(ctx.ops("roundRect")[0].args).toEqual([96, 1080 - 186 - 96, 9 * 31 + 96 + 22, 186, 14]);
    expect(ctx.ops("fill")[0].fillStyle).toBe("#0B0B0BE0");
    expect(ctx.ops("fillRect").find((call) => call.fillStyle === "#D4A76A")!.args).toEqual([96, 1080 - 186 - 96 + 14, 12, 186 - 28]);
    expect(textCalls(ctx, "Pastora")[0].fillStyle).toBe("#C8C8C8");
  });

  it("rises and fades in over 450 ms and stops animating after it", () => {
    const half = paint(frame({ lowerThird: lowerThird("bar", null, null, NOW - 225) }));
    const name = textCalls(half.ctx, "Ana Pérez")[0];
    expect(name.globalAlpha).toBeCloseTo(0.875, 6);
    expect(name.translateY).toBeCloseTo(5, 6);
    expect(half.animated).toBe(true);
    expect(paint(frame({ lowerThird: lowerThird("bar", null, null, NOW - 450) })).animated).toBe(false);
  });
});

describe("alerts", () => {
  const alert = (mode: "banner" | "ticker", position: "top" | "bottom", startedAt = NOW) => ({ message: "Auto mal estacionado", position, mode, startedAt, expiresAt: null });

  it.each([
    ["top", 48],
    ["bottom", 936],
  ] as const)("a %s banner is a centred rounded box with an accent", (position, top) => {
    const { ctx, animated } = paint(frame({ alerts: alert("banner", position) }));
    const width = 20 * 22 + 120;
    expect(ctx.ops("roundRect")[0].args).toEqual([960 - width / 2, top, width, 96, 18]);
    expect(ctx.ops("fill")[0].fillStyle).toBe("#0B0B0BDB");
    expect(ctx.ops("fillRect").at(-1)!.args).toEqual([960 - width / 2, top + 18, 6, 60]);
    expect(textCalls(ctx, "Auto mal estacionado")[0].args).toEqual(["Auto mal estacionado", 963, top + 48, width - 80]);
    expect(animated).toBe(false);
  });

  it("a ticker enters at the right edge, moves 170 px/s and starts over after one pass", () => {
    const width = 20 * 26; // message width at 52 px
    const at = (elapsedMs: number, position: "top" | "bottom" = "bottom") => paint(frame({ alerts: alert("ticker", position, NOW - elapsedMs) }));
    const x = (elapsedMs: number) => textCalls(at(elapsedMs).ctx, "Auto mal estacionado")[0].args[1] as number;
    expect(x(0)).toBe(1920);
    expect(x(1000)).toBeCloseTo(1750, 6);
    const pass = ((width + 1920) / 170) * 1000;
    expect(x(pass + 1000)).toBeCloseTo(1750, 3);
    const bottom = at(0);
    expect(bottom.animated).toBe(true);
    expect(bottom.ctx.ops("fillRect").slice(-2).map((c) => [c.fillStyle, c.args])).toEqual([
      ["#0B0B0BEB", [0, 970, 1920, 110]],
      ["#D4A76A", [0, 970, 1920, 6]],
    ]);
    expect(textCalls(bottom.ctx, "Auto mal estacionado")[0].clipped).toBe(true);
    expect(at(0, "top").ctx.ops("fillRect").at(-1)!.args).toEqual([0, 104, 1920, 6]);
  });

  it("is drawn over the lower third and the watermark", () => {
    const { ctx } = paint(
      frame(
        { alerts: alert("banner", "bottom"), lowerThird: { name: "Ana", role: null, title: null, style: "bar", startedAt: 0, expiresAt: null }, props: { kind: "watermark" } },
        defaultTheme,
        { ...defaultBranding, name: "Iglesia" },
      ),
    );
    expect(ctx.texts()).toEqual(["Ana", "Iglesia", "Auto mal estacionado"]);
  });
});

describe("logo and watermark", () => {
  it.each([
    ["top_left", [38.4, 38.4]],
    ["top_right", [1920 - 192 - 38.4, 38.4]],
    ["bottom_left", [38.4, 1080 - 96 - 38.4]],
    ["bottom_right", [1920 - 192 - 38.4, 1080 - 96 - 38.4]],
    ["center", [864, 492]],
  ])("a %s watermark is placed by the logo's display settings", (position, [x, y]) => {
    const { ctx } = paint(frame({ props: { kind: "watermark" }, text: slide(["Hola"]) }, defaultTheme, logoBranding(position)), lookups({ "logo.png": image() }));
    const draw = ctx.ops("drawImage")[0];
    expect(draw.args.slice(1)).toEqual([x, y, 192, 96]);
    expect(draw.globalAlpha).toBeCloseTo(0.8, 6);
  });

  it("without a logo the watermark is the church name; without a name or while the logo loads, nothing", () => {
    const named = paint(frame({ props: { kind: "watermark" } }, defaultTheme, { ...defaultBranding, name: "Iglesia" }));
    const call = textCalls(named.ctx, "Iglesia")[0];
    expect([call.args, call.font, call.fillStyle, call.textAlign, call.globalAlpha]).toEqual([
      ["Iglesia", 1856, 1016],
      `600 40px ${defaultTheme.text.fontFamily}`,
      "#C8C8C8",
      "right",
      0.9,
    ]);
    expect(paint(frame({ props: { kind: "watermark" } })).ctx.ops("fillText")).toHaveLength(0);
    const loading = paint(frame({ props: { kind: "watermark" } }, defaultTheme, logoBranding()));
    expect(loading.ctx.ops("fillText").length + loading.ctx.ops("drawImage").length).toBe(0);
  });

  it("logo mode shows only background, the large logo and the alert, and keeps a ticker moving", () => {
    const { ctx, animated } = paint(
      frame(
        {
          props: { kind: "logo" },
          text: slide(["oculto"]),
          media: { kind: "image", src: "m.png", fit: "cover" },
          lowerThird: { name: "Ana", role: null, title: null, style: "bar", startedAt: 0, expiresAt: null },
          alerts: { message: "Aviso", position: "top", mode: "ticker", startedAt: NOW, expiresAt: null },
        },
        defaultTheme,
        logoBranding("center", 1),
      ),
      lookups({ "logo.png": image(), "m.png": image() }),
    );
    expect(ctx.ops("drawImage").map((call) => call.args.slice(1))).toEqual([[960 - 324, 540 - 324, 648, 648]]);
    expect(ctx.texts()).toEqual(["Aviso"]);
    expect(animated).toBe(true);
  });

  it("logo mode with a wide logo fills 1152 across; without a logo it shows the name", () => {
    const wide = paint(frame({ props: { kind: "logo" } }, defaultTheme, logoBranding("center", 4)), lookups({ "logo.png": image() }));
    expect(wide.ctx.ops("drawImage")[0].args.slice(1)).toEqual([960 - 576, 540 - 144, 1152, 288]);
    const named = paint(frame({ props: { kind: "logo" } }, defaultTheme, { ...defaultBranding, name: "Iglesia" }));
    expect(textCalls(named.ctx, "Iglesia")[0].args).toEqual(["Iglesia", 960, 540, 1680]);
  });
});

describe("one bad element", () => {
  it.each([
    ["a malformed gradient colour", { background: { kind: "gradient" as const, from: "#zz", to: "#000", angle: 0 } }, "fondo"],
    ["a NaN gradient angle", { background: { kind: "gradient" as const, from: "#111", to: "#000", angle: Number.NaN } }, "fondo"],
    ["a lower third with no start", { lowerThird: { name: "Ana", role: null, title: null, style: "bar" as const, startedAt: Number.NaN, expiresAt: null } }, "rótulo"],
  ])("%s is reported and the rest of the frame still paints", (_name, parts, what) => {
    const { ctx, errors } = paint(frame({ text: slide(["Hola"]), alerts: { message: "Aviso", position: "top", mode: "banner", startedAt: NOW, expiresAt: null }, ...parts }));
    expect(errors.map(([where]) => where)).toEqual([what]);
    expect(ctx.texts()).toEqual(["Hola", "Aviso"]);
  });

  it("a NaN text size leaves out the slide text alone", () => {
    const { ctx, errors } = paint(
      frame({ text: slide(["Hola"]), alerts: { message: "Aviso", position: "top", mode: "banner", startedAt: NOW, expiresAt: null } }, theme({ size: Number.NaN })),
    );
    expect(errors.map(([where, error]) => [where, (error as Error).message])).toEqual([["texto", "tamaño de texto no válido: NaN"]]);
    expect(ctx.texts()).toEqual(["Aviso"]);
    expect(ctx.ops("fillRect")[0].args).toEqual([0, 0, 1920, 1080]);
  });

  it("an unreadable font family is reported and the text is drawn in the system's sans-serif", () => {
    const { ctx, errors } = paint(frame({ text: slide(["Hola"]) }, theme({ fontFamily: "" })));
    expect(errors[0][0]).toBe("fuente");
    expect(textCalls(ctx, "Hola")[0].font).toBe("104px sans-serif");
  });

  it("a broken image is skipped and asks no repaint once its load has failed", () => {
    const repaint = vi.fn();
    const ctx = new RecordingContext();
    const animated = paintFrame(ctx.asContext(), frame({ media: { kind: "image", src: "broken.png", fit: "cover" }, text: slide(["Hola"]) }), repaint, { now: NOW, lookups: lookups() });
    expect(animated).toBe(false);
    expect(ctx.ops("drawImage")).toHaveLength(0);
    expect(ctx.texts()).toEqual(["Hola"]);
  });

  it("a layer's own opacity, clip and offset do not leak into the next layer", () => {
    const { ctx } = paint(
      frame({
        lowerThird: { name: "Ana", role: null, title: null, style: "bar", startedAt: NOW - 100, expiresAt: null },
        alerts: { message: "Aviso", position: "top", mode: "banner", startedAt: NOW, expiresAt: null },
      }),
    );
    const banner = textCalls(ctx, "Aviso")[0];
    expect([banner.globalAlpha, banner.translateY, banner.clipped]).toEqual([1, 0, false]);
  });
});

describe("moving layers", () => {
  const ticker = { message: "Aviso", position: "top" as const, mode: "ticker" as const, startedAt: NOW, expiresAt: null };
  const rising = { name: "Ana", role: null, title: null, style: "bar" as const, startedAt: NOW - 100, expiresAt: null };
  it.each([
    ["a still slide", frame({ text: slide(["Hola"]) }), 5, 5, null],
    ["a ticker", frame({ text: slide(["Hola"]), alerts: ticker }), 5, 4, { top: 0, bottom: 110 }],
    ["a rising lower third under a ticker", frame({ lowerThird: rising, alerts: ticker }), 5, 3, { top: 0, bottom: 1080 }],
    ["a risen lower third", frame({ lowerThird: { ...rising, startedAt: NOW - 450 } }), 5, 5, null],
    ["a video background", frame({ background: { kind: "video", src: "v.mp4", fit: "cover" }, alerts: ticker }), 5, 0, null],
    ["a watermark over a video medium", frame({ media: { kind: "video", src: "v.mp4", fit: "cover" }, props: { kind: "watermark" } }), 6, 1, null],
    ["logo mode with a ticker", frame({ props: { kind: "logo" }, alerts: ticker }), 3, 2, { top: 0, bottom: 110 }],
    ["black", frame({ black: true, alerts: ticker }), 0, 0, null],
  ])("%s: %i layers, the first moving one at %i, changing %j", (_name, f, total, first, strip) => {
    expect(layerCount(f)).toBe(total);
    expect(firstMovingLayer(f, NOW)).toBe(first);
    expect(movingStrip(f, first, NOW)).toEqual(strip);
  });

  it("painting a range of layers gives the same calls as painting them all", () => {
    const f = frame({ text: slide(["Hola"]), alerts: ticker, lowerThird: rising });
    const whole = paint(f).ctx.calls;
    const ctx = new RecordingContext();
    paintFrame(ctx.asContext(), f, () => {}, { now: NOW, lookups: lookups(), to: 3 });
    paintFrame(ctx.asContext(), f, () => {}, { now: NOW, lookups: lookups(), from: 3 });
    expect(JSON.stringify(ctx.calls)).toBe(JSON.stringify(whole));
  });
});
