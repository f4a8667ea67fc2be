// The theme commands, one call each.
import type { Theme } from "../renderer/theme";
import { invokeCommand } from "../windows/ipc";

export interface ThemeRow {
  id: number;
  uuid: string;
  name: string;
  builtin: boolean;
  // Null, with `unreadable` saying why, for a stored theme whose document does not read.
  theme: Theme | null;
  updatedAt: number;
  unreadable?: string;
}

export interface ThemeList {
  themes: ThemeRow[];
  defaultUuid: string;
}

export const themeApi = {
  list: () => invokeCommand<ThemeList>("list_themes"),
  save: (id: number | null, name: string, theme: Theme) => invokeCommand<ThemeRow>("save_theme", { id, name, theme }),
  duplicate: (id: number, name: string) => invokeCommand<ThemeRow>("duplicate_theme", { id, name }),
  remove: (id: number) => invokeCommand<ThemeList>("delete_theme", { id }),
  setDefault: (uuid: string) => invokeCommand<null>("set_default_theme", { uuid }),
};
