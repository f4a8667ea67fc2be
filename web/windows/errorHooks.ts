import { forwardClientLog } from "./ipc";

function rejectionText(reason: unknown): string {
  if (reason instanceof Error) return `${reason.message}\n${reason.stack ?? ""}`;
  return String(reason);
}

export function installErrorHooks(kind: string): void {
  window.addEventListener("error", (event: ErrorEvent) => {
    const where = `${event.filename ?? ""}:${event.lineno ?? 0}`;
    forwardClientLog("error", `[${kind}] ${event.message} (${where})`);
  });
  window.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    forwardClientLog("error", `[${kind}] promesa rechazada: ${rejectionText(event.reason)}`);
  });
}
