/// <reference types="vite/client" />
// Pieces of the console that other modules provide: the key handler and shortcut store, and the
// update flow with its badge. Each is picked up when its module is present; until then the
// console runs without it.
import type { ComponentType } from "react";

const modules = import.meta.glob<Record<string, unknown>>(
  ["./shortcut*.ts", "./shortcut*.tsx", "./keyHandler*.ts", "./keyHandler*.tsx", "./updater*.ts", "./updater*.tsx", "!./**/*.test.*"],
  { eager: true },
);

function pick<T>(name: string): T | undefined {
  for (const module of Object.values(modules)) {
    if (name in module) return module[name] as T;
  }
  return undefined;
}

export interface UpdateStatus {
  kind: string;
  version?: string;
}

export interface UpdaterService {
  checkOnStartup(options?: object): Promise<void>;
  check(silent?: boolean): Promise<boolean>;
  getStatus(): UpdateStatus;
}

interface ShortcutStore {
  getState(): { load(): Promise<void> };
}

export const updaterService = pick<UpdaterService>("updaterService");
export const UpdateBadge = pick<ComponentType<{ onAir: boolean }>>("UpdateBadge");
export const useGlobalShortcuts = pick<() => void>("useGlobalShortcuts") ?? (() => {});
export const shortcutStore = pick<ShortcutStore>("shortcutStore") ?? pick<ShortcutStore>("useShortcutStore");
export const parseBindings = pick<(raw: unknown) => unknown>("parseBindings") ?? ((raw: unknown) => raw);
