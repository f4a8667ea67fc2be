// The update flow: one status machine per web view over the host's updater operations.
import { useSyncExternalStore } from "react";
import { Channel, restart } from "../shell";
import { errorMessage, invokeCommand } from "./updaterIpc";

export type UpdateStatus =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "available"; version: string; currentVersion: string; notes: string | null; date: string | null }
  | { kind: "up-to-date"; checkedAt: number }
  | { kind: "downloading"; version: string; downloaded: number; total: number | null }
  | { kind: "ready"; version: string }
  | { kind: "installing"; version: string }
  | { kind: "error"; message: string; silent: boolean };

export interface CheckReply {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data?: unknown };

// The host operations the flow calls.
export interface UpdaterHost {
  check(timeoutMs: number): Promise<CheckReply | null>;
  download(rid: number, onEvent: (event: DownloadEvent) => void): Promise<number>;
  install(updateRid: number, bytesRid: number): Promise<void>;
  close(rid: number): Promise<void>;
  restart(): Promise<void>;
}

export const CHECK_TIMEOUT_MS = 15000;
export const ON_AIR_REFUSAL = "Hay una salida en vivo. Confirma antes de reiniciar.";

interface HeldUpdate {
  rid: number;
  version: string;
  bytesRid: number | null;
}

export interface StartupOptions {
  delayMs?: number;
  autoDownload?: boolean;
  silentErrors?: boolean;
}

export function createUpdaterService(host: UpdaterHost, now: () => number = Date.now) {
  let status: UpdateStatus = { kind: "idle" };
  let pending: HeldUpdate | null = null;
  const listeners = new Set<() => void>();

  function set(next: UpdateStatus) {
    status = next;
    for (const listener of [...listeners]) listener();
  }

  async function release() {
    if (!pending) return;
    const held = pending;
    pending = null;
    await host.close(held.rid).catch(() => {});
  }

  async function check(silent = false): Promise<boolean> {
    if (status.kind === "checking" || status.kind === "downloading" || status.kind === "installing") return false;
    set({ kind: "checking" });
    let reply: CheckReply | null;
    try {
      reply = await host.check(CHECK_TIMEOUT_MS);
    } catch (error) {
      set({ kind: "error", message: errorMessage(error), silent });
      return false;
    }
    await release();
    if (!reply) {
      set({ kind: "up-to-date", checkedAt: now() });
      return false;
    }
    pending = { rid: reply.rid, version: reply.version, bytesRid: null };
    set({
      kind: "available",
      version: reply.version,
      currentVersion: reply.currentVersion,
      notes: reply.body ?? null,
      date: reply.date ?? null,
    });
    return true;
  }

  async function download(): Promise<void> {
    if (!pending || status.kind !== "available") return;
    const held = pending;
    const version = held.version;
    let downloaded = 0;
    let total: number | null = null;
    set({ kind: "downloading", version, downloaded, total });
    try {
      held.bytesRid = await host.download(held.rid, (message) => {
        if (message.event === "Started") total = message.data?.contentLength ?? null;
        else if (message.event === "Progress") downloaded += message.data.chunkLength;
        set({ kind: "downloading", version, downloaded, total });
      });
      set({ kind: "ready", version });
    } catch (error) {
      set({ kind: "error", message: "Descarga fallida: " + errorMessage(error), silent: false });
    }
  }

  async function installAndRelaunch({ isLive, force = false }: { isLive: boolean; force?: boolean }): Promise<void> {
    if (!pending || status.kind !== "ready") return;
    if (isLive && !force) throw new Error(ON_AIR_REFUSAL);
    const held = pending;
    set({ kind: "installing", version: held.version });
    try {
      await host.install(held.rid, held.bytesRid ?? -1);
      await host.restart();
    } catch (error) {
      set({ kind: "error", message: "Instalación fallida: " + errorMessage(error), silent: false });
    }
  }

  function dismiss() {
    if (status.kind === "error" || status.kind === "up-to-date") set({ kind: "idle" });
  }

  async function checkOnStartup({ delayMs = 4000, autoDownload = true, silentErrors = true }: StartupOptions = {}) {
    if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
    const found = await check(silentErrors);
    if (found && autoDownload) await download();
  }

  return {
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    getStatus: () => status,
    checkOnStartup,
    check,
    download,
    installAndRelaunch,
    dismiss,
    release,
  };
}

export type UpdaterService = ReturnType<typeof createUpdaterService>;

export const shellUpdaterHost: UpdaterHost = {
  check: (timeout) => invokeCommand<CheckReply | null>("plugin:updater|check", { timeout }),
  download: (rid, onEvent) => {
    const channel = new Channel<DownloadEvent>();
    channel.onmessage = onEvent;
    return invokeCommand<number>("plugin:updater|download", { rid, onEvent: channel });
  },
  install: (updateRid, bytesRid) => invokeCommand<void>("plugin:updater|install", { updateRid, bytesRid }),
  close: (rid) => invokeCommand<void>("plugin:updater|close", { rid }),
  restart: () => restart(),
};

export const updaterService = createUpdaterService(shellUpdaterHost);

export function useUpdateStatus(service: UpdaterService = updaterService): UpdateStatus {
  return useSyncExternalStore(service.subscribe, service.getStatus);
}

const UNITS = ["KB", "MB", "GB"] as const;

export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  let value = n / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = value < 10 ? 1 : 0;
  const scale = 10 ** decimals;
  return `${(Math.floor(value * scale + 0.5) / scale).toFixed(decimals)} ${UNITS[unit]}`;
}
