import { invokeCommand } from "../windows/ipc";
import { parseBindings, type Bindings } from "./shortcuts";

export async function readJsonPref(key: string): Promise<unknown> {
  const text = await invokeCommand<string | null>("get_pref", { key });
  if (!text) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

export interface DisplaysConfig {
  autoOpen: string[];
}

// One row of list_displays: a monitor in the shell's enumeration order.
export interface DisplayInfo {
  index: number;
  key: string;
  name: string;
  width: number;
  height: number;
  scaleFactor: number;
  isPrimary: boolean;
  outputOpen: boolean;
}

// The manifest of a backup archive, as the backup commands answer it.
export interface BackupManifest {
  format: string;
  appVersion: string;
  schemaVersion: number;
  createdAt: number;
  files: number;
  bytes: number;
}

export const settingsApi = {
  getShortcuts: async (): Promise<Bindings> => parseBindings(await readJsonPref("shortcuts")),
  saveShortcuts: (bindings: Bindings) => invokeCommand<null>("set_pref", { key: "shortcuts", value: JSON.stringify(bindings) }),
  resetShortcuts: () => invokeCommand<null>("set_pref", { key: "shortcuts", value: null }),
  async getDisplays(): Promise<DisplaysConfig> {
    const stored = (await readJsonPref("displays_config")) as { autoOpen?: unknown } | null;
    const list = stored && typeof stored === "object" && Array.isArray(stored.autoOpen) ? stored.autoOpen : [];
    return { autoOpen: list.filter((key): key is string => typeof key === "string") };
  },
  saveDisplays: (config: DisplaysConfig) => invokeCommand<null>("set_pref", { key: "displays_config", value: JSON.stringify(config) }),
  listDisplays: () => invokeCommand<DisplayInfo[]>("list_displays"),
  openOutput: (monitorIndex: number) => invokeCommand<string>("open_output", { monitorIndex }),
  closeOutput: (monitorIndex: number) => invokeCommand<null>("close_output", { monitorIndex }),
  identify: (monitorIndex: number) => invokeCommand<null>("identify_display", { monitorIndex }),
  exportLogs: (path: string) => invokeCommand<number>("export_logs", { path }),
  createBackup: (path: string) => invokeCommand<BackupManifest>("create_backup", { path }),
  inspectBackup: (path: string) => invokeCommand<BackupManifest>("inspect_backup", { path }),
  stageRestore: (path: string) => invokeCommand<BackupManifest>("stage_restore", { path }),
  cancelRestore: () => invokeCommand<null>("cancel_restore"),
};
