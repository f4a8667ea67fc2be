// The theme rows that the service views list, and the application's default theme.
import { create } from "zustand";

export interface ThemeRow {
  uuid: string;
  name: string;
}

export const themeStore = create<{ rows: ThemeRow[]; defaultUuid: string }>()(() => ({
  rows: [],
  defaultUuid: "builtin-classic",
}));
