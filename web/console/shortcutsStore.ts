import { create } from "zustand";
import { defaultBindings, parseBindings, type Bindings } from "./shortcuts";
import { invokeCommand } from "./updaterIpc";

// The preference calls the store makes (settingsApi's shortcut methods).
export interface ShortcutsApi {
  getShortcuts(): Promise<Bindings>;
  saveShortcuts(bindings: Bindings): Promise<unknown>;
  resetShortcuts(): Promise<unknown>;
}

// Stand-in for settingsApi until it is on main: the same calls of get_pref and set_pref.
export const shortcutsPrefApi: ShortcutsApi = {
  async getShortcuts() {
    const text = await invokeCommand<string | null>("get_pref", { key: "shortcuts" });
    if (!text) return parseBindings(null);
    try {
      return parseBindings(JSON.parse(text));
    } catch {
      return parseBindings(null);
    }
  },
  saveShortcuts: (bindings) => invokeCommand("set_pref", { key: "shortcuts", value: JSON.stringify(bindings) }),
  resetShortcuts: () => invokeCommand("set_pref", { key: "shortcuts", value: null }),
};

export interface ShortcutState {
  bindings: Bindings;
  load(): Promise<void>;
  save(bindings: Bindings): Promise<void>;
  reset(): Promise<void>;
}

export function createShortcutStore(api: ShortcutsApi) {
  return create<ShortcutState>()((set) => ({
    bindings: defaultBindings,
    async load() {
      set({ bindings: await api.getShortcuts() });
    },
    async save(bindings) {
      await api.saveShortcuts(bindings);
      set({ bindings });
    },
    async reset() {
      await api.resetShortcuts();
      set({ bindings: defaultBindings });
    },
  }));
}

export type ShortcutStore = ReturnType<typeof createShortcutStore>;

export const shortcutStore = createShortcutStore(shortcutsPrefApi);
