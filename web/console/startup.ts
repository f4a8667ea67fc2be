// The console's start-up work that needs the library database.
import { autoOpenOutputs } from "./outputs";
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
  autoOpenOutputs: () => autoOpenOutputs(),
  loadThemes: () => themeStore.getState().load(),
  loadChurch: () => churchStore.getState().load(),
};
