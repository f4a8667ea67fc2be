// What the console frame (title bar, footer, quit guard) reads of the open service and of the
// live state; serviceSources fills it from the service and live stores.
import { create } from "zustand";

export type SaveStatus = "idle" | "dirty" | "saving" | "saved" | "error";

export interface ResolvedItemSummary {
  id: string;
  kind: string;
  title: string;
  slides: unknown[];
}

export interface LiveSnapshot {
  items: ResolvedItemSummary[];
  live: { itemId: string; index: number } | null;
  black: boolean;
  alertShown: boolean;
  lowerThirdShown: boolean;
  loopRunning: boolean;
}

export interface FrameSources {
  serviceName: string | null;
  saveStatus: SaveStatus;
  saveError: string | null;
  live: LiveSnapshot;
  onAir: boolean;
  // Saves the open service; always resolves (a failure shows in saveStatus and saveError).
  flush(): Promise<void>;
  isOnAirNow(): boolean;
}

export const emptyLive: LiveSnapshot = {
  items: [],
  live: null,
  black: false,
  alertShown: false,
  lowerThirdShown: false,
  loopRunning: false,
};

export const frameSources = create<FrameSources>()(() => ({
  serviceName: null,
  saveStatus: "idle",
  saveError: null,
  live: emptyLive,
  onAir: false,
  flush: async () => {},
  isOnAirNow: () => false,
}));
