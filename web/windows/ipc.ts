// How every web module talks to the host: commands, progress channels and client log lines.
import { Channel, invoke, withoutMediaToken } from "../shell";

export function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(command, args);
}

export { Channel as ProgressChannel };

export function errorMessage(value: unknown): string {
  if (value instanceof Error) return value.message;
  return String(value);
}

const MAX_LOG_CHARS = 2000;

// The first `limit` characters, never splitting a surrogate pair: the host refuses a message that
// is not well-formed text, so a lone surrogate (cut or not) becomes U+FFFD.
function wellFormedPrefix(text: string, limit: number): string {
  let out = "";
  let count = 0;
  for (const char of text) {
    if (count++ === limit) break;
    const unit = char.charCodeAt(0);
    out += char.length === 1 && unit >= 0xd800 && unit <= 0xdfff ? "\ufffd" : char;
  }
  return out;
}

export function forwardClientLog(level: "info" | "warn" | "error", message: string): void {
  try {
    invokeCommand("log_client", { level, message: wellFormedPrefix(withoutMediaToken(message), MAX_LOG_CHARS) }).catch(() => {});
  } catch {
    // Logging never fails its caller.
  }
}

export const DATABASE_NOT_READY = "la base de datos aún no está lista";
