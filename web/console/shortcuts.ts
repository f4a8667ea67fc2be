// Keyboard shortcuts: the action table, combo texts and their labels, and the repair of stored bindings.

export type ShortcutActionId =
  | "next"
  | "prev"
  | "take"
  | "black"
  | "clearAll"
  | "clearText"
  | "clearMedia"
  | "clearProps"
  | "clearAlerts"
  | "toggleLogo"
  | "toggleWatermark"
  | "clearLowerThird";

export type ShortcutGroup = "Navegación" | "Salida" | "Capas";

export interface ShortcutAction {
  id: ShortcutActionId;
  label: string;
  group: ShortcutGroup;
  defaults: readonly string[];
}

export type Bindings = Record<ShortcutActionId, string[]>;

export const shortcutActions: readonly ShortcutAction[] = [
  { id: "next", label: "Diapositiva siguiente", group: "Navegación", defaults: ["ArrowRight", "ArrowDown", "Space", "PageDown"] },
  { id: "prev", label: "Diapositiva anterior", group: "Navegación", defaults: ["ArrowLeft", "ArrowUp", "PageUp"] },
  { id: "take", label: "Enviar a la salida (TAKE)", group: "Navegación", defaults: ["Enter"] },
  { id: "black", label: "Pantalla en negro", group: "Salida", defaults: ["B"] },
  { id: "clearAll", label: "Limpiar todo", group: "Salida", defaults: ["Escape"] },
  { id: "clearText", label: "Limpiar texto", group: "Capas", defaults: ["F1"] },
  { id: "clearMedia", label: "Limpiar fondo / medio", group: "Capas", defaults: ["F2"] },
  { id: "clearProps", label: "Limpiar logo / props", group: "Capas", defaults: ["F3"] },
  { id: "clearAlerts", label: "Limpiar alertas", group: "Capas", defaults: ["F4"] },
  { id: "toggleLogo", label: "Mostrar / ocultar logo", group: "Capas", defaults: ["F5"] },
  { id: "toggleWatermark", label: "Mostrar / ocultar marca de agua", group: "Capas", defaults: ["F6"] },
  { id: "clearLowerThird", label: "Limpiar título (lower third)", group: "Capas", defaults: ["F7"] },
];

export const shortcutGroups: readonly ShortcutGroup[] = [...new Set(shortcutActions.map((a) => a.group))];

export const modifierKeys: readonly string[] = ["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock"];

export const reservedCombos: readonly string[] = ["Mod+Z", "Mod+Shift+Z", "Mod+K", "Mod+Q", "Mod+W"];

const MAX_COMBO_LENGTH = 39;

export const defaultBindings: Bindings = Object.freeze(
  Object.fromEntries(shortcutActions.map((a) => [a.id, [...a.defaults]])),
) as Bindings;

export function copyBindings(bindings: Bindings): Bindings {
  return Object.fromEntries(shortcutActions.map((a) => [a.id, [...bindings[a.id]]])) as Bindings;
}

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export function comboFromEvent(event: KeyLike): string | null {
  if (modifierKeys.includes(event.key)) return null;
  const key = event.key === " " ? "Space" : event.key.length === 1 ? event.key.toUpperCase() : event.key;
  const tokens: string[] = [];
  if (event.ctrlKey || event.metaKey) tokens.push("Mod");
  if (event.altKey) tokens.push("Alt");
  if (event.shiftKey && (key.length > 1 || tokens.length > 0)) tokens.push("Shift");
  tokens.push(key);
  return tokens.join("+");
}

export function isMacPlatform(): boolean {
  return typeof navigator !== "undefined" && /mac/i.test(navigator.platform ?? "");
}

const keyLabels: Record<string, string> = {
  ArrowRight: "→",
  ArrowLeft: "←",
  ArrowUp: "↑",
  ArrowDown: "↓",
  Space: "Espacio",
  Escape: "Esc",
  Enter: "Intro",
  PageDown: "Av Pág",
  PageUp: "Re Pág",
};

export function comboLabel(combo: string): string {
  const mac = isMacPlatform();
  const modifiers: Record<string, string> = mac ? { Mod: "⌘", Alt: "⌥", Shift: "⇧" } : { Mod: "Ctrl", Alt: "Alt", Shift: "Shift" };
  return combo
    .split("+")
    .map((part) => modifiers[part] ?? keyLabels[part] ?? part)
    .join(mac ? " " : "+");
}

function validList(value: unknown): value is string[] {
  return (
    Array.isArray(value) &&
    value.every((c) => typeof c === "string" && c.length >= 1 && c.length <= MAX_COMBO_LENGTH && !reservedCombos.includes(c))
  );
}

// Repairs any stored value action by action; a bad list falls back to that action's defaults.
export function parseBindings(raw: unknown): Bindings {
  const bindings = copyBindings(defaultBindings);
  if (raw === null || typeof raw !== "object" || Array.isArray(raw)) return bindings;
  for (const action of shortcutActions) {
    const list = (raw as Record<string, unknown>)[action.id];
    if (validList(list)) bindings[action.id] = [...new Set(list)];
  }
  return bindings;
}

export function findConflict(bindings: Bindings, combo: string, actionId: ShortcutActionId): ShortcutAction | null {
  return shortcutActions.find((a) => a.id !== actionId && bindings[a.id].includes(combo)) ?? null;
}

export function actionForCombo(bindings: Bindings, combo: string): ShortcutAction | null {
  return shortcutActions.find((a) => bindings[a.id].includes(combo)) ?? null;
}

export function isDefaultBindings(bindings: Bindings): boolean {
  return shortcutActions.every(
    (a) => bindings[a.id].length === a.defaults.length && bindings[a.id].every((c, i) => c === a.defaults[i]),
  );
}
