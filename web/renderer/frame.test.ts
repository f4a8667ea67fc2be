import { describe, expect, it } from "vitest";
import { baseFrame, blackFrame, defaultBranding, defaultTheme, framesEqual, normalizeHexColor, readFrameMessage, transitionTime } from "./frame";

describe("frame records", () => {
  it("baseFrame of the fallbacks has the dark gradient, no layers and is not black", () => {
    const frame = baseFrame(defaultTheme, defaultBranding);
    expect(Object.keys(frame)).toEqual(["theme", "branding", "background", "media", "text", "announcement", "lowerThird", "props", "alerts", "black"]);
    expect(frame.background).toEqual({ kind: "gradient", from: "#0B0B0B", to: "#1a1510", angle: 120 });
    expect([frame.media, frame.text, frame.announcement, frame.lowerThird, frame.props, frame.alerts, frame.black]).toEqual([null, null, null, null, null, null, false]);
    expect(defaultTheme.text.fontFamily).toBe('Inter, "Segoe UI", system-ui, sans-serif');
  });

  it("the start frame of an output is black over the theme's own background", () => {
    expect(blackFrame()).toMatchObject({ background: null, black: true, theme: defaultTheme, branding: defaultBranding });
  });

  it.each([
    ["#abc", "#aabbcc"],
    ["#abcd", "#aabbcc"],
    ["#A1B2C3FF", "#A1B2C3"],
    ["a1b2c3", "#a1b2c3"],
    ["#12", "#12"],
  ])("normalizeHexColor(%s) is %s", (input, output) => {
    expect(normalizeHexColor(input)).toBe(output);
  });

  it.each([
    ["cut", 500, 0],
    ["fade", 300, 300],
  ] as const)("a %s of %i ms takes %i ms", (kind, ms, time) => {
    expect(transitionTime({ transition: { kind, ms } })).toBe(time);
  });

  it("compares frames by their content", () => {
    const a = { ...baseFrame(defaultTheme, defaultBranding), text: { slideId: "1", lines: ["a", "b"] } };
    const same = JSON.parse(JSON.stringify(a));
    expect(framesEqual(a, same)).toBe(true);
    expect(framesEqual(a, { ...same, text: { slideId: "1", lines: ["a", "c"] } })).toBe(false);
    expect(framesEqual(a, { ...same, text: { ...same.text, reference: "Juan 1" } })).toBe(false);
    expect(framesEqual({ lines: [] }, { lines: {} })).toBe(false);
  });
});

describe("readFrameMessage", () => {
  it("takes a well-formed message as it is", () => {
    const frame = { ...baseFrame(defaultTheme, defaultBranding), text: { slideId: "1", lines: ["Hola"] } };
    const message = readFrameMessage(JSON.parse(JSON.stringify({ frame, transitionMs: 300 })));
    expect(message).toEqual({ frame, transitionMs: 300 });
  });

  it.each([null, 3, "frame", {}, { frame: null }, { frame: [] }])("ignores %j", (payload) => {
    expect(readFrameMessage(payload)).toBeNull();
  });

  it("repairs a damaged message at the door", () => {
    const message = readFrameMessage({ frame: { theme: 1, text: "Hola", alerts: [], black: "yes" }, transitionMs: Number.NaN });
    expect(message).toEqual({ frame: { ...baseFrame(defaultTheme, defaultBranding), background: null }, transitionMs: 0 });
    expect(readFrameMessage({ frame: {}, transitionMs: -20.4 })?.transitionMs).toBe(0);
    expect(readFrameMessage({ frame: {}, transitionMs: 299.6 })?.transitionMs).toBe(300);
  });
});
