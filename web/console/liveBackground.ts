// The background layer of the live picture: a medium shown in place of the theme's background
// while the slide text and the other layers stay. The frame builder reads it.
import { create } from "zustand";

export interface LiveBackground {
  kind: "image" | "video";
  src: string;
  fit: "cover" | "contain";
}

interface LiveBackgroundState {
  background: LiveBackground | null;
  setBackground(background: LiveBackground | null): void;
}

export const liveBackgroundStore = create<LiveBackgroundState>()((set) => ({
  background: null,
  setBackground: (background) => set({ background }),
}));
