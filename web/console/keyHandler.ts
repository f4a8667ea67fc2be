// The console-wide key handler: live actions by the current bindings, and the fixed undo/redo keys.
import { useEffect } from "react";
import { actionForCombo, comboFromEvent, type Bindings, type ShortcutActionId } from "./shortcuts";
import { shortcutStore } from "./shortcutsStore";

export type LiveLayer = "text" | "media" | "props" | "alerts" | "lowerThird";

export interface LiveActions {
  step(delta: 1 | -1): void;
  take(): void;
  toggleBlack(): void;
  clearAll(): void;
  clearLayer(layer: LiveLayer): void;
  toggleLogo(): void;
  toggleWatermark(): void;
}

export interface ServiceHistory {
  undo(): void;
  redo(): void;
}

// What the handler acts on. The console root supplies these through setShortcutTargets.
export interface ShortcutTargets {
  view(): string;
  bindings(): Bindings;
  live(): LiveActions | null;
  service(): ServiceHistory | null;
}

const targets: ShortcutTargets = {
  view: () => "live",
  bindings: () => shortcutStore.getState().bindings,
  live: () => null,
  service: () => null,
};

export function setShortcutTargets(next: Partial<ShortcutTargets>): void {
  Object.assign(targets, next);
}

const runAction: Record<ShortcutActionId, (live: LiveActions) => void> = {
  next: (l) => l.step(1),
  prev: (l) => l.step(-1),
  take: (l) => l.take(),
  black: (l) => l.toggleBlack(),
  clearAll: (l) => l.clearAll(),
  clearText: (l) => l.clearLayer("text"),
  clearMedia: (l) => l.clearLayer("media"),
  clearProps: (l) => l.clearLayer("props"),
  clearAlerts: (l) => l.clearLayer("alerts"),
  toggleLogo: (l) => l.toggleLogo(),
  toggleWatermark: (l) => l.toggleWatermark(),
  clearLowerThird: (l) => l.clearLayer("lowerThird"),
};

const FIELD_TAGS = new Set(["INPUT", "TEXTAREA", "SELECT"]);

export function handleGlobalKey(event: KeyboardEvent, on: ShortcutTargets = targets): void {
  const target = event.target as { tagName?: string } | null;
  const inField = FIELD_TAGS.has(target?.tagName ?? "");
  const view = on.view();

  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "z" && !inField && (view === "live" || view === "services")) {
    event.preventDefault();
    const service = on.service();
    if (event.shiftKey) service?.redo();
    else service?.undo();
    return;
  }
  if (inField && event.key !== "Escape") return;

  const combo = comboFromEvent(event);
  if (!combo) return;
  const action = actionForCombo(on.bindings(), combo);
  if (!action || (action.group === "Navegación" && view !== "live")) return;
  const live = on.live();
  if (!live) return;
  event.preventDefault();
  runAction[action.id](live);
}

export function useGlobalShortcuts(): void {
  useEffect(() => {
    const listener = (event: KeyboardEvent) => handleGlobalKey(event);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);
}
