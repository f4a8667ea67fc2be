// The console's start-up work that needs the library database. The outputs module puts its
// loader here as it lands.
import { churchStore } from "./churchStore";
import { shortcutStore } from "./shortcutsStore";
import { themeStore } from "./themeStore";

export interface StartupTasks {
  loadShortcuts(): Promise<unknown>;
  autoOpenOutputs(): Promise<unknown>;
  loadThemes(): Promise<unknown>;
  loadChurch(): Promise<unknown>;
}

export const startupTasks: StartupTasks = {
  loadShortcuts: () => shortcutStore.getState().load(),
  autoOpenOutputs: async () => {},
  loadThemes: () => themeStore.getState().load(),
  loadChurch: () => churchStore.getState().load(),
};
