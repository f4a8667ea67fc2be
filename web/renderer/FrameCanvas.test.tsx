import { render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RecordingContext } from "../test/recordingContext";
import { baseFrame, defaultBranding, defaultTheme, type Frame } from "./frame";
import { FrameCanvas } from "./FrameCanvas";
import { inUseSources } from "./mediaCache";

const slide = (line: string): Frame => ({ ...baseFrame(defaultTheme, defaultBranding), text: { slideId: line, lines: [line] } });

let contexts: RecordingContext[];
let callbacks: ((time: number) => void)[];
function animationFrame(time: number) {
  const due = callbacks;
  callbacks = [];
  due.forEach((callback) => callback(time));
}
const lines = () => contexts.flatMap((ctx) => ctx.texts());

beforeEach(() => {
  contexts = [];
  callbacks = [];
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    const ctx = new RecordingContext();
    contexts.push(ctx);
    return ctx as never;
  });
  vi.stubGlobal("requestAnimationFrame", (callback: (time: number) => void) => callbacks.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("FrameCanvas", () => {
  it("is an image named by its label that paints a new frame and skips an equal one", () => {
    const first = slide("uno");
    const { rerender, unmount } = render(<FrameCanvas frame={first} transitionMs={0} label="Salida" />);
    const canvas = screen.getByRole("img", { name: "Salida" });
    expect(canvas.className).toContain("aspect-video");
    animationFrame(16);
    expect(lines()).toEqual(["uno"]);
    rerender(<FrameCanvas frame={slide("uno")} transitionMs={300} label="Salida" />);
    animationFrame(32);
    expect(lines()).toEqual(["uno"]);
    rerender(<FrameCanvas frame={slide("dos")} transitionMs={0} label="Salida" />);
    animationFrame(48);
    expect(lines()).toEqual(["uno", "dos"]);
    unmount();
    expect(inUseSources.size).toBe(0);
  });
});
