// The console's start-up work that needs the library database. The themes, church profile and
// outputs modules put their loaders here as they land.
import { autoOpenOutputs } from "./outputs";
import { shortcutStore } from "./shortcutsStore";

export interface StartupTasks {
  loadShortcuts(): Promise<unknown>;
  autoOpenOutputs(): Promise<unknown>;
  loadThemes(): Promise<unknown>;
  loadChurch(): Promise<unknown>;
}

export const startupTasks: StartupTasks = {
  loadShortcuts: () => shortcutStore.getState().load(),
  autoOpenOutputs: () => autoOpenOutputs(),
  loadThemes: async () => {},
  loadChurch: async () => {},
};
