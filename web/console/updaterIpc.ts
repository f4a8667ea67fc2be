// Stand-in for invokeCommand and errorMessage of windows/ipc until that module is on main;
// the same signatures, so callers only change their import.
import { invoke } from "../shell";

export function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(command, args);
}

export function errorMessage(value: unknown): string {
  if (value instanceof Error) return value.message;
  return String(value);
}
