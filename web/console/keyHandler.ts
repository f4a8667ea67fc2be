// The console-wide key handler: live actions by the current bindings, and the fixed undo/redo keys.
import { useEffect } from "react";
import { createFieldTyping, isField, type FieldTyping } from "./fieldTyping";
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

const MODAL_SELECTOR = '[aria-modal="true"], dialog[open]';

export function modalOpen(): boolean {
  return document.querySelector(MODAL_SELECTOR) !== null;
}

// `dialogOpen`: a modal dialog was open when the key went down. Its own Escape handler may already
// have closed it by the time the key reaches this handler; that Escape belongs to the dialog.
// `typing` follows the page's fields; without it only the key's own target tells.
export function handleGlobalKey(event: KeyboardEvent, on: ShortcutTargets = targets, dialogOpen = false, typing: FieldTyping = createFieldTyping()): void {
  const inField = typing.keyDown(event);
  const view = on.view();
  if (event.defaultPrevented) return;

  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "z" && !inField && (view === "live" || view === "services")) {
    event.preventDefault();
    const service = on.service();
    if (event.shiftKey) service?.redo();
    else service?.undo();
    return;
  }
  // Typing never drives the output: Escape in a search field clears the field, not the screens.
  // A key typed for a field that has lost the focus does nothing where it landed either (a Space
  // would press the button just clicked).
  if (inField) {
    if (!isField(event.target)) event.preventDefault();
    return;
  }
  if (event.key === "Escape" && dialogOpen) return;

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
    const withDialog = new WeakSet<KeyboardEvent>();
    const typing = createFieldTyping();
    const early = (event: KeyboardEvent) => {
      if (modalOpen()) withDialog.add(event);
    };
    const listener = (event: KeyboardEvent) => handleGlobalKey(event, targets, withDialog.has(event), typing);
    const pointerDown = (event: MouseEvent) => typing.pointerDown(event);
    const focusOut = (event: FocusEvent) => typing.focusOut(event);
    window.addEventListener("keydown", early, true);
    window.addEventListener("keydown", listener);
    window.addEventListener("mousedown", pointerDown, true);
    window.addEventListener("focusout", focusOut, true);
    return () => {
      window.removeEventListener("keydown", early, true);
      window.removeEventListener("keydown", listener);
      window.removeEventListener("mousedown", pointerDown, true);
      window.removeEventListener("focusout", focusOut, true);
    };
  }, []);
}
