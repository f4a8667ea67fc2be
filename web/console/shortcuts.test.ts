import { afterEach, describe, expect, it, vi } from "vitest";
import {
  comboFromEvent,
  comboLabel,
  defaultBindings,
  findConflict,
  isDefaultBindings,
  isMacPlatform,
  parseBindings,
  shortcutActions,
  shortcutGroups,
  type KeyLike,
} from "./shortcuts";

const key = (k: string, mods: Partial<KeyLike> = {}): KeyLike => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

function onPlatform(platform: string) {
  vi.spyOn(window.navigator, "platform", "get").mockReturnValue(platform);
}

afterEach(() => vi.restoreAllMocks());

describe("comboFromEvent", () => {
  it.each([
    [key("b", { shiftKey: true }), "B"],
    [key("B", { shiftKey: true, ctrlKey: true }), "Mod+Shift+B"],
    [key("z", { metaKey: true }), "Mod+Z"],
    [key("F1", { shiftKey: true }), "Shift+F1"],
    [key(" "), "Space"],
    [key("!", { shiftKey: true }), "!"],
    [key("k", { ctrlKey: true, altKey: true }), "Mod+Alt+K"],
    [key("k", { altKey: true, shiftKey: true }), "Alt+Shift+K"],
    [key("ArrowRight"), "ArrowRight"],
    [key("Shift", { shiftKey: true }), null],
    [key("Control", { ctrlKey: true }), null],
    [key("Alt", { altKey: true }), null],
    [key("Meta", { metaKey: true }), null],
    [key("AltGraph"), null],
    [key("CapsLock"), null],
  ])("%o gives %s", (event, combo) => {
    expect(comboFromEvent(event)).toBe(combo);
  });
});

describe("comboLabel", () => {
  it("uses Ctrl and + off a Mac", () => {
    onPlatform("Win32");
    expect(isMacPlatform()).toBe(false);
    expect(comboLabel("Mod+Shift+Z")).toBe("Ctrl+Shift+Z");
    expect(comboLabel("Space")).toBe("Espacio");
    expect(comboLabel("Mod+Alt+ArrowRight")).toBe("Ctrl+Alt+→");
    expect(comboLabel("Escape")).toBe("Esc");
    expect(comboLabel("Enter")).toBe("Intro");
    expect(comboLabel("PageDown")).toBe("Av Pág");
    expect(comboLabel("PageUp")).toBe("Re Pág");
    expect(comboLabel("F5")).toBe("F5");
  });
  it("uses signs and blanks on a Mac", () => {
    onPlatform("MacIntel");
    expect(isMacPlatform()).toBe(true);
    expect(comboLabel("Mod+Shift+Z")).toBe("⌘ ⇧ Z");
    expect(comboLabel("Alt+ArrowUp")).toBe("⌥ ↑");
  });
});

describe("the action table", () => {
  it("keeps its order and groups", () => {
    expect(shortcutActions.map((a) => a.id)).toEqual([
      "next", "prev", "take", "black", "clearAll", "clearText", "clearMedia", "clearProps", "clearAlerts",
      "toggleLogo", "toggleWatermark", "clearLowerThird",
    ]);
    expect(shortcutGroups).toEqual(["Navegación", "Salida", "Capas"]);
    expect(JSON.stringify(defaultBindings)).toMatch(/^\{"next":\["ArrowRight","ArrowDown","Space","PageDown"\],"prev":/);
  });
});

describe("parseBindings", () => {
  it("repairs action by action", () => {
    const stored = {
      next: ["Mod+K"],
      prev: ["x".repeat(40)],
      take: ["x".repeat(39)],
      black: ["B", "N", "B"],
      clearAll: [],
      clearText: ["F1", 3],
      clearMedia: "F2",
      unknown: ["Q"],
    };
    const parsed = parseBindings(stored);
    expect(parsed.next).toEqual(defaultBindings.next);
    expect(parsed.prev).toEqual(defaultBindings.prev);
    expect(parsed.take).toEqual(["x".repeat(39)]);
    expect(parsed.black).toEqual(["B", "N"]);
    expect(parsed.clearAll).toEqual([]);
    expect(parsed.clearText).toEqual(["F1"]);
    expect(parsed.clearMedia).toEqual(["F2"]);
    expect(Object.keys(parsed)).toEqual(shortcutActions.map((a) => a.id));
    expect(parseBindings(JSON.parse(JSON.stringify(parsed)))).toEqual(parsed);
  });
  it.each([null, 5, "texto", [["B"]], undefined])("gives the defaults for %o", (raw) => {
    expect(parseBindings(raw)).toEqual(defaultBindings);
  });
  it("does not share arrays with the defaults", () => {
    const parsed = parseBindings(null);
    parsed.next.push("N");
    expect(defaultBindings.next).toHaveLength(4);
  });
});

describe("findConflict and isDefaultBindings", () => {
  it("names the first other action holding the combo", () => {
    const bindings = { ...parseBindings(null), clearAll: ["Escape", "B"] };
    expect(findConflict(bindings, "B", "take")?.id).toBe("black");
    expect(findConflict(bindings, "B", "black")?.id).toBe("clearAll");
    expect(findConflict(bindings, "Q", "take")).toBeNull();
  });
  it("treats another order as changed", () => {
    expect(isDefaultBindings(parseBindings(null))).toBe(true);
    expect(isDefaultBindings({ ...parseBindings(null), prev: ["ArrowUp", "ArrowLeft", "PageUp"] })).toBe(false);
    expect(isDefaultBindings({ ...parseBindings(null), take: [] })).toBe(false);
  });
});
