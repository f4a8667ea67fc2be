// How every web module talks to the host: commands, progress channels and client log lines.
import { Channel, clientLogText, invoke } from "../shell";

export function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(command, args);
}

export { Channel as ProgressChannel };

export function errorMessage(value: unknown): string {
  if (value instanceof Error) return value.message;
  return String(value);
}

export function forwardClientLog(level: "info" | "warn" | "error", message: string): void {
  try {
    invokeCommand("log_client", { level, message: clientLogText(message) }).catch(() => {});
  } catch {
    // Logging never fails its caller.
  }
}

export const DATABASE_NOT_READY = "la base de datos aún no está lista";
