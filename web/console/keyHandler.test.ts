import { describe, expect, it, vi } from "vitest";
import { handleGlobalKey, type LiveActions, type ShortcutTargets } from "./keyHandler";
import { parseBindings, type Bindings } from "./shortcuts";

function targets(view: string, bindings: Bindings = parseBindings(null)) {
  const live: LiveActions = {
    step: vi.fn(),
    take: vi.fn(),
    toggleBlack: vi.fn(),
    clearAll: vi.fn(),
    clearLayer: vi.fn(),
    toggleLogo: vi.fn(),
    toggleWatermark: vi.fn(),
  };
  const service = { undo: vi.fn(), redo: vi.fn() };
  const on: ShortcutTargets = { view: () => view, bindings: () => bindings, live: () => live, service: () => service };
  return { on, live, service };
}

function press(on: ShortcutTargets, key: string, init: KeyboardEventInit = {}, target: Element = document.body) {
  const event = new KeyboardEvent("keydown", { key, cancelable: true, bubbles: true, ...init });
  Object.defineProperty(event, "target", { value: target });
  handleGlobalKey(event, on);
  return event;
}

describe("handleGlobalKey", () => {
  it("runs each action by its default key in the live view", () => {
    const { on, live } = targets("live");
    const cases: [string, () => void][] = [
      ["ArrowRight", () => expect(live.step).toHaveBeenLastCalledWith(1)],
      ["PageUp", () => expect(live.step).toHaveBeenLastCalledWith(-1)],
      ["Enter", () => expect(live.take).toHaveBeenCalled()],
      ["b", () => expect(live.toggleBlack).toHaveBeenCalled()],
      ["Escape", () => expect(live.clearAll).toHaveBeenCalled()],
      ["F1", () => expect(live.clearLayer).toHaveBeenLastCalledWith("text")],
      ["F2", () => expect(live.clearLayer).toHaveBeenLastCalledWith("media")],
      ["F3", () => expect(live.clearLayer).toHaveBeenLastCalledWith("props")],
      ["F4", () => expect(live.clearLayer).toHaveBeenLastCalledWith("alerts")],
      ["F5", () => expect(live.toggleLogo).toHaveBeenCalled()],
      ["F6", () => expect(live.toggleWatermark).toHaveBeenCalled()],
      ["F7", () => expect(live.clearLayer).toHaveBeenLastCalledWith("lowerThird")],
    ];
    for (const [key, check] of cases) {
      expect(press(on, key).defaultPrevented).toBe(true);
      check();
    }
  });

  it("keeps navigation to the live view", () => {
    const { on, live } = targets("songs");
    expect(press(on, "ArrowRight").defaultPrevented).toBe(false);
    expect(live.step).not.toHaveBeenCalled();
    press(on, "b");
    expect(live.toggleBlack).toHaveBeenCalled();
  });

  it("leaves fields alone, Escape included, and leaves an Escape to the dialog it closes", () => {
    const { on, live } = targets("live");
    const input = document.createElement("input");
    expect(press(on, "b", {}, input).defaultPrevented).toBe(false);
    expect(live.toggleBlack).not.toHaveBeenCalled();
    expect(press(on, "Escape", {}, input).defaultPrevented).toBe(false);
    const handled = new KeyboardEvent("keydown", { key: "Escape", cancelable: true });
    handled.preventDefault();
    handleGlobalKey(handled, on);
    handleGlobalKey(new KeyboardEvent("keydown", { key: "Escape", cancelable: true }), on, true);
    expect(live.clearAll).not.toHaveBeenCalled();
    press(on, "Escape");
    expect(live.clearAll).toHaveBeenCalledTimes(1);
  });

  it("owns undo and redo in the live and services views only", () => {
    for (const view of ["live", "services"]) {
      const { on, service } = targets(view);
      expect(press(on, "z", { ctrlKey: true }).defaultPrevented).toBe(true);
      press(on, "Z", { metaKey: true, shiftKey: true, altKey: true });
      expect(service.undo).toHaveBeenCalledTimes(1);
      expect(service.redo).toHaveBeenCalledTimes(1);
    }
    const songs = targets("songs");
    expect(press(songs.on, "z", { ctrlKey: true }).defaultPrevented).toBe(false);
    expect(songs.service.undo).not.toHaveBeenCalled();
    const field = targets("live");
    press(field.on, "z", { ctrlKey: true }, document.createElement("textarea"));
    expect(field.service.undo).not.toHaveBeenCalled();
  });

  it("runs the earlier action when one combo is bound twice, and reads bindings at each press", () => {
    const bindings = { ...parseBindings(null), clearAll: ["Escape", "B"] };
    const { on, live } = targets("live", bindings);
    press(on, "b");
    expect(live.toggleBlack).toHaveBeenCalled();
    expect(live.clearAll).not.toHaveBeenCalled();
    bindings.black = [];
    press(on, "b");
    expect(live.clearAll).toHaveBeenCalled();
  });
});
