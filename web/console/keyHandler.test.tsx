import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createFieldTyping, type FieldTyping } from "./fieldTyping";
import { handleGlobalKey, setShortcutTargets, useGlobalShortcuts, type LiveActions, type ShortcutTargets } from "./keyHandler";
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

// A press with no typing before it, unless a field's typing is given; `stamp` is when the key went
// down, as the event's time stamp tells.
function press(on: ShortcutTargets, key: string, init: KeyboardEventInit = {}, target: Element = document.body, typing: FieldTyping = createFieldTyping(), stamp?: number) {
  const event = new KeyboardEvent("keydown", { key, cancelable: true, bubbles: true, ...init });
  Object.defineProperty(event, "target", { value: target });
  if (stamp !== undefined) Object.defineProperty(event, "timeStamp", { value: stamp });
  handleGlobalKey(event, on, false, typing);
  return event;
}

function pageEvent(type: string, target: Element, stamp: number) {
  const event = new Event(type);
  Object.defineProperty(event, "target", { value: target });
  Object.defineProperty(event, "timeStamp", { value: stamp });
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

describe("keys typed for a field", () => {
  const field = () => document.createElement("textarea");
  const button = () => document.createElement("button");

  it("never drive the output when a click took the focus before they arrived, nor press what was clicked", () => {
    const { on, live, service } = targets("live");
    const typing = createFieldTyping(() => 0);
    const message = field();
    const show = button();
    press(on, "S", {}, message, typing, 100);
    // The click on «Mostrar» at 300 overtakes keys pressed at 120 to 290.
    typing.pointerDown(pageEvent("mousedown", show, 300));
    typing.focusOut(pageEvent("focusout", message, 305));
    const late: [string, KeyboardEventInit][] = [[" ", {}], ["b", {}], ["Escape", {}], ["Enter", {}], ["F1", {}], ["z", { ctrlKey: true }]];
    late.forEach(([key, init], i) => {
      expect(press(on, key, init, show, typing, 120 + i * 30).defaultPrevented, key).toBe(true);
    });
    expect(Object.values(live).every((action) => vi.mocked(action).mock.calls.length === 0)).toBe(true);
    expect(service.undo).not.toHaveBeenCalled();
    // A key pressed after the click is the operator's own.
    press(on, "b", {}, show, typing, 310);
    expect(live.toggleBlack).toHaveBeenCalledTimes(1);
  });

  it("go on after a field lost the focus without a click, until a pause or a click", () => {
    const { on, live } = targets("live");
    let now = 0;
    const typing = createFieldTyping(() => now);
    const message = field();
    const steps: [number, "field" | "blur" | "click" | "body", number][] = [
      // [time, what happens, steps taken so far]
      [0, "field", 0],
      [10, "blur", 0],
      [300, "body", 0],
      [1200, "body", 0], // less than a pause after the last key
      [2300, "body", 1], // a pause: the operator's own key
      [2400, "field", 1],
      [2500, "body", 1], // the field went away with no event at all
      [2600, "click", 1],
      [2700, "body", 2],
    ];
    for (const [time, what, stepped] of steps) {
      now = time;
      if (what === "field") press(on, "a", {}, message, typing, time);
      if (what === "blur") typing.focusOut(pageEvent("focusout", message, time));
      if (what === "click") typing.pointerDown(pageEvent("mousedown", document.body, time));
      if (what === "body") press(on, " ", {}, document.body, typing, time);
      expect(vi.mocked(live.step).mock.calls.length, `at ${time}`).toBe(stepped);
    }
  });

  it("compare no time stamps of different clocks", () => {
    const { on, live } = targets("live");
    const typing = createFieldTyping(() => 0);
    const message = field();
    const other = button();
    typing.pointerDown(pageEvent("mousedown", other, 5_000_000));
    typing.focusOut(pageEvent("focusout", message, 5_000_001));
    press(on, "b", {}, other, typing, 12);
    expect(live.toggleBlack).toHaveBeenCalled();
  });
});

describe("useGlobalShortcuts", () => {
  afterEach(() => {
    cleanup();
    setShortcutTargets({ live: () => null, view: () => "live" });
  });

  function Shortcuts() {
    useGlobalShortcuts();
    return null;
  }

  it("follows the focus of the page: a key pressed before a click moved it away from a field runs nothing", () => {
    const { on, live } = targets("live");
    setShortcutTargets({ live: on.live, view: on.view });
    render(<Shortcuts />);
    const message = document.body.appendChild(document.createElement("textarea"));
    const show = document.body.appendChild(document.createElement("button"));
    message.focus();
    const key = (target: Element, stamp: number) => {
      const event = new KeyboardEvent("keydown", { key: "b", bubbles: true, cancelable: true });
      Object.defineProperty(event, "timeStamp", { value: stamp });
      act(() => void target.dispatchEvent(event));
      return event;
    };
    key(message, 1000);
    const click = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    Object.defineProperty(click, "timeStamp", { value: 2000 });
    show.dispatchEvent(click);
    show.focus();
    expect(key(show, 1500).defaultPrevented).toBe(true);
    expect(live.toggleBlack).not.toHaveBeenCalled();
    key(show, 2500);
    expect(live.toggleBlack).toHaveBeenCalledTimes(1);
    message.remove();
    show.remove();
  });
});
