import { create } from "zustand";

export type ViewId = "live" | "services" | "songs" | "bibles" | "media" | "themes" | "settings";

export type SongsIntent = { kind: "edit"; id: number | null } | { kind: "import" };

interface NavState {
  view: ViewId;
  songsIntent: SongsIntent | null;
  setView(view: ViewId): void;
  editSong(id: number | null): void;
  openImport(): void;
  consumeSongsIntent(): void;
}

export const navStore = create<NavState>()((set) => ({
  view: "live",
  songsIntent: null,
  setView: (view) => set({ view }),
  editSong: (id) => set({ view: "songs", songsIntent: { kind: "edit", id } }),
  openImport: () => set({ view: "songs", songsIntent: { kind: "import" } }),
  consumeSongsIntent: () => set({ songsIntent: null }),
}));
