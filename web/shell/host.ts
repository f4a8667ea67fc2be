// Placeholder until the shell bridge lands: every call rejects.
export type UnlistenFn = () => void;
export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export async function invoke<T>(cmd: string, _args: Record<string, unknown> = {}): Promise<T> {
  throw `Command ${cmd} not found`;
}

export class Channel<T = unknown> {
  onmessage: (message: T) => void = () => {};
}

export async function listen<T>(_event: string, _handler: (event: ShellEvent<T>) => void): Promise<UnlistenFn> {
  return () => {};
}

export async function emit(_event: string, _payload?: unknown): Promise<void> {}

export const currentWindow = {
  label: "main",
};

export async function appVersion(): Promise<string> {
  return "0.0.0";
}

export async function restart(): Promise<void> {}

export function convertFileSrc(path: string): string {
  return "asset://localhost/" + encodeURIComponent(path);
}
