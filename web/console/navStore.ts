import { create } from "zustand";

export type ViewId = "live" | "services" | "songs" | "bibles" | "media" | "themes" | "settings";

export type SongsIntent = { kind: "edit"; id: number | null } | { kind: "import" };

// A view with unsaved work answers whether it may be left (true) or must stay.
export type LeaveGuard = () => Promise<boolean>;

interface NavState {
  view: ViewId;
  songsIntent: SongsIntent | null;
  setView(view: ViewId): void;
  goTo(view: ViewId): Promise<void>;
  editSong(id: number | null): void;
  openImport(): void;
  consumeSongsIntent(): void;
}

let leaveGuard: LeaveGuard | null = null;

// The current view's guard, or null to remove it; returns a function that removes this one.
export function setLeaveGuard(guard: LeaveGuard | null): () => void {
  leaveGuard = guard;
  return () => {
    if (leaveGuard === guard) leaveGuard = null;
  };
}

// Whether the current view may be left now (asks when it holds unsaved work); for moves inside a
// view, such as between the settings pages.
export async function canLeave(): Promise<boolean> {
  return leaveGuard ? leaveGuard() : true;
}

export const navStore = create<NavState>()((set, get) => ({
  view: "live",
  songsIntent: null,
  setView: (view) => set({ view }),
  // Switching views asks the current view first, so unsaved edits are never dropped silently.
  goTo: async (view) => {
    const from = get().view;
    if (view === from) return;
    if (leaveGuard && !(await leaveGuard())) return;
    if (get().view === from) set({ view });
  },
  editSong: (id) => set({ view: "songs", songsIntent: { kind: "edit", id } }),
  openImport: () => set({ view: "songs", songsIntent: { kind: "import" } }),
  consumeSongsIntent: () => set({ songsIntent: null }),
}));
