import { create } from "zustand";
import { settingsApi } from "./settingsApi";
import { defaultBindings, type Bindings } from "./shortcuts";

// The preference calls the store makes (settingsApi's shortcut methods).
export interface ShortcutsApi {
  getShortcuts(): Promise<Bindings>;
  saveShortcuts(bindings: Bindings): Promise<unknown>;
  resetShortcuts(): Promise<unknown>;
}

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

export const shortcutStore = createShortcutStore(settingsApi);
