// The console's start-up work that needs the library database.
import { invokeCommand } from "../windows/ipc";
import { autoOpenOutputs } from "./outputs";
import { churchStore } from "./churchStore";
import { shortcutStore } from "./shortcutsStore";
import { themeStore } from "./themeStore";
import { toastStore } from "./toastStore";

// Long enough to be read after the console appears; a click dismisses it sooner.
const BOOT_NOTICE_MS = 60000;

// What the start has to tell the operator (a staged restore that could not be applied), asked
// for once the console is up: the console may mount after the splash's ready event.
export async function showBootNotice(): Promise<void> {
  const notice = await invokeCommand<string | null>("take_boot_notice");
  if (typeof notice === "string" && notice !== "") toastStore.getState().push("error", notice, BOOT_NOTICE_MS);
}

export interface StartupTasks {
  loadShortcuts(): Promise<unknown>;
  autoOpenOutputs(): Promise<unknown>;
  loadThemes(): Promise<unknown>;
  loadChurch(): Promise<unknown>;
  showBootNotice(): Promise<unknown>;
}

export const startupTasks: StartupTasks = {
  loadShortcuts: () => shortcutStore.getState().load(),
  autoOpenOutputs: () => autoOpenOutputs(),
  loadThemes: () => themeStore.getState().load(),
  loadChurch: () => churchStore.getState().load(),
  showBootNotice,
};
