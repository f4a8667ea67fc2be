// The theme rows and the default theme for every screen of the console. Every stored list reply
// and every change of the media library publishes the resolved themes to the live store.
import { create } from "zustand";
import type { Theme } from "../renderer/theme";
import { mediaRowsStore } from "./mediaApi";
import { themeApi, type ThemeList, type ThemeRow } from "./themeApi";
import { publishThemes } from "./themeResolution";

export type { ThemeRow, ThemeList } from "./themeApi";

// The themes a picker offers: a damaged one only while it is the current choice, so the choice
// still shows by its name but is never made anew.
export function pickableThemes(rows: readonly ThemeRow[], current: string | null): ThemeRow[] {
  return rows.filter((row) => row.theme !== null || row.uuid === current);
}

interface ThemeState {
  rows: ThemeRow[];
  defaultUuid: string;
  loaded: boolean;
  load(): Promise<void>;
  save(id: number | null, name: string, theme: Theme): Promise<ThemeRow>;
  duplicate(id: number, name: string): Promise<ThemeRow>;
  remove(id: number): Promise<void>;
  setDefault(uuid: string): Promise<void>;
}

export const themeStore = create<ThemeState>()((set, get) => {
  const store = async (list: ThemeList) => {
    set({ rows: list.themes, defaultUuid: list.defaultUuid, loaded: true });
    await publishThemes(list.themes, list.defaultUuid);
  };
  return {
    rows: [],
    defaultUuid: "builtin-classic",
    loaded: false,
    load: async () => store(await themeApi.list()),
    save: async (id, name, theme) => {
      const row = await themeApi.save(id, name, theme);
      await get().load();
      return row;
    },
    duplicate: async (id, name) => {
      const row = await themeApi.duplicate(id, name);
      await get().load();
      return row;
    },
    remove: async (id) => store(await themeApi.remove(id)),
    setDefault: async (uuid) => {
      await themeApi.setDefault(uuid);
      await get().load();
    },
  };
});

// A new media listing may change which themes resolve to what: publish them all again.
let seenMediaVersion = mediaRowsStore.getState().version;
mediaRowsStore.subscribe((media) => {
  if (media.version === seenMediaVersion) return;
  seenMediaVersion = media.version;
  const { loaded, rows, defaultUuid } = themeStore.getState();
  if (loaded) publishThemes(rows, defaultUuid).catch(() => {});
});
