// The console's start-up loads need the library database, which boot opens while the main window
// is still hidden. They wait here until boot is ready instead of failing against a closed database.
import { DATABASE_NOT_READY, invokeCommand } from "./ipc";
import { listen } from "./shellOps";

export const BOOT_READY_EVENT = "boot://ready";

// Any answer other than "not ready" means the database is open.
async function databaseOpen(): Promise<boolean> {
  try {
    await invokeCommand("get_pref", { key: "displays_config" });
    return true;
  } catch (error) {
    return error !== DATABASE_NOT_READY;
  }
}

// Boot announces itself once; whoever asks after that goes on at once.
let bootSeen = false;

export function forgetBootReady(): void {
  bootSeen = false;
}

export interface BootWait {
  ready: Promise<void>;
  cancel(): void;
}

// The splash announces the ready event; the probe covers a console that mounts after it, or an
// event that never arrives. Each failed probe is a logged command failure, so the first probe waits
// long enough for an ordinary boot to announce itself, and later probes thin out. Once either has
// answered, a later wait ends at once.
export function waitForBootReady(
  probe: () => Promise<boolean> = databaseOpen,
  firstIntervalMs = 250,
  maxIntervalMs = 4000,
  firstProbeDelayMs = 2000,
): BootWait {
  if (bootSeen) return { ready: Promise.resolve(), cancel() {} };
  let intervalMs = firstIntervalMs;
  let cancelled = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let unlisten: (() => void) | undefined;
  let settle: () => void = () => {};
  const ready = new Promise<void>((resolve) => {
    settle = () => {
      if (cancelled) return;
      bootSeen = true;
      cancelled = true;
      clearTimeout(timer);
      unlisten?.();
      resolve();
    };
  });
  const poll = async () => {
    if (cancelled) return;
    if (await probe()) settle();
    else if (!cancelled) {
      timer = setTimeout(poll, intervalMs);
      intervalMs = Math.min(intervalMs * 2, maxIntervalMs);
    }
  };
  listen(BOOT_READY_EVENT, () => settle()).then(
    (stop) => (cancelled ? stop() : (unlisten = stop)),
    () => {},
  );
  timer = setTimeout(poll, firstProbeDelayMs);
  return {
    ready,
    cancel() {
      cancelled = true;
      clearTimeout(timer);
      unlisten?.();
    },
  };
}
