import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emit, fireEvent, invoke, listen, listenerCount, resetShellMock } from "../test/shellMock";
import { RecordingContext } from "../test/recordingContext";
import { baseFrame, defaultBranding, defaultTheme } from "../renderer/frame";
import { OutputBoundary, OutputWindow } from "./OutputWindow";

vi.mock("../shell", () => import("../test/shellMock"));

let contexts: RecordingContext[];
let callbacks: ((time: number) => void)[];
function animationFrame(time = 16) {
  const due = callbacks;
  callbacks = [];
  due.forEach((callback) => callback(time));
}
const visible = () => contexts[0];
const texts = () => contexts.flatMap((ctx) => ctx.texts());

beforeEach(() => {
  resetShellMock();
  contexts = [];
  callbacks = [];
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(() => {
    const ctx = new RecordingContext();
    contexts.push(ctx);
    return ctx as never;
  });
  vi.stubGlobal("requestAnimationFrame", (callback: (time: number) => void) => callbacks.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  document.body.style.cursor = "";
});

const logLines = () => invoke.mock.calls.filter(([cmd]) => cmd === "log_client").map(([, args]) => (args as { message: string }).message);

describe("OutputWindow", () => {
  it("starts black, then asks for the current frame once it listens, and shows each frame it gets", async () => {
    await act(async () => {
      render(<OutputWindow />);
    });
    expect(screen.getByRole("img", { name: "Salida" })).toBeInTheDocument();
    expect(listenerCount("live://frame")).toBe(1);
    expect(emit).toHaveBeenCalledTimes(1);
    expect(emit).toHaveBeenCalledWith("output://ready");
    animationFrame();
    expect(visible().ops("fillRect").map((call) => call.fillStyle)).toEqual(["#000"]);

    const frame = { ...baseFrame(defaultTheme, defaultBranding), text: { slideId: "a", lines: ["Santo"] } };
    act(() => fireEvent("live://frame", { frame, transitionMs: 0 }));
    animationFrame(32);
    expect(texts()).toEqual(["Santo"]);
    act(() => fireEvent("live://frame", { frame: { ...frame, black: true }, transitionMs: 0 }));
    animationFrame(48);
    expect(visible().ops("fillRect").map((call) => call.fillStyle)).toEqual(["#000", "#000"]);
    expect(texts()).toEqual(["Santo"]);
  });

  it("hides the pointer and gives it back when it goes", async () => {
    let view!: ReturnType<typeof render>;
    await act(async () => {
      view = render(<OutputWindow />);
    });
    expect(document.body.style.cursor).toBe("none");
    view.unmount();
    expect(document.body.style.cursor).toBe("");
    expect(listenerCount("live://frame")).toBe(0);
  });

  it("unmounted before its listener is registered, it stops listening once registration completes", async () => {
    let release!: () => void;
    listen.mockImplementationOnce(async () => {
      await new Promise<void>((resolve) => (release = resolve));
      return stop;
    });
    const stop = vi.fn();
    const view = render(<OutputWindow />);
    view.unmount();
    await act(async () => release());
    expect(stop).toHaveBeenCalledTimes(1);
    expect(emit).not.toHaveBeenCalled();
  });
});

describe("OutputBoundary", () => {
  it("turns black on a rendering failure, logs it, and renders the page again a second later", async () => {
    vi.useFakeTimers();
    let broken = true;
    function Flaky() {
      if (broken) throw new Error("se rompió");
      return <OutputWindow />;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    await act(async () => {
      render(
        <OutputBoundary>
          <Flaky />
        </OutputBoundary>,
      );
    });
    expect(screen.getByTestId("output-failed")).toBeInTheDocument();
    expect(logLines()).toHaveLength(1);
    expect(logLines()[0]).toMatch(/^La ventana de salida falló al renderizar: se rompió\n/);

    // Still failing: retried every second, but logged at most once every 5 s.
    for (let i = 0; i < 4; i++) await act(async () => vi.advanceTimersByTime(1000));
    expect(logLines()).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(2000));
    expect(logLines()).toHaveLength(2);

    broken = false;
    await act(async () => vi.advanceTimersByTime(1000));
    expect(screen.queryByTestId("output-failed")).toBeNull();
    expect(screen.getByRole("img", { name: "Salida" })).toBeInTheDocument();
    expect(emit).toHaveBeenCalledWith("output://ready");
  });
});
