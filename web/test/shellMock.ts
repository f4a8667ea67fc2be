// A stand-in for the shell module: commands, channels, events, window and dialog operations.
// Tests route it in with: vi.mock("<path>/shell", () => import("<path>/test/shellMock")).
import { vi } from "vitest";
import { MAX_LOG_CHARS, wellFormedPrefix } from "../shell/logText";

type Handler = (event: { event: string; payload: unknown }) => void;

export class Channel<T = unknown> {
  onmessage: (message: T) => void = () => {};
}

const handlers = new Map<string, Set<Handler>>();
const closeHandlers = new Set<(event: { preventDefault(): void }) => void>();

export const invoke = vi.fn(async (_cmd: string, _args?: Record<string, unknown>): Promise<unknown> => null);
export const listen = vi.fn(async (event: string, handler: Handler) => {
  if (!handlers.has(event)) handlers.set(event, new Set());
  handlers.get(event)!.add(handler);
  return () => handlers.get(event)?.delete(handler);
});
export const emit = vi.fn(async (_event: string, _payload?: unknown) => {});
export const appVersion = vi.fn(async () => "1.4.2");
export const restart = vi.fn(async () => {});
export const convertFileSrc = (path: string, kind: "image" | "video" = "image") =>
  `${kind === "video" ? "http://127.0.0.1:4000/t0k/" : "asset://localhost/"}${encodeURIComponent(path)}`;
export const withoutMediaToken = (text: string) => text;
export const clientLogText = (text: string) => wellFormedPrefix(text, MAX_LOG_CHARS);
export const open = vi.fn(async (_options: unknown): Promise<string | string[] | null> => null);
export const save = vi.fn(async (_options: unknown): Promise<string | null> => null);
export const ask = vi.fn(async (_message: string, _options: unknown) => false);
export const availableMonitors = vi.fn(async (): Promise<unknown[]> => []);

export const currentWindow = {
  label: "main",
  minimize: vi.fn(async () => {}),
  toggleMaximize: vi.fn(async () => {}),
  // The close request reaches the page's handlers, which may cancel it.
  close: vi.fn(async () => {
    closeHandlers.forEach((handler) => handler({ preventDefault: () => {} }));
  }),
  startDragging: vi.fn(async () => {}),
  onCloseRequested: vi.fn(async (handler: (event: { preventDefault(): void }) => void) => {
    closeHandlers.add(handler);
    return () => closeHandlers.delete(handler);
  }),
};

// Delivers an event to the page's listeners, as the host would.
export function fireEvent(event: string, payload: unknown = null): void {
  handlers.get(event)?.forEach((handler) => handler({ event, payload }));
}

export function listenerCount(event: string): number {
  return handlers.get(event)?.size ?? 0;
}

// Answers commands by name; a function value computes the answer, an Error-less rejection is a
// plain text as the host sends it.
export function answerCommands(answers: Record<string, unknown | ((args: Record<string, unknown>) => unknown)>): void {
  invoke.mockImplementation(async (cmd: string, args: Record<string, unknown> = {}) => {
    if (!(cmd in answers)) return null;
    const answer = answers[cmd];
    return typeof answer === "function" ? (answer as (a: Record<string, unknown>) => unknown)(args) : answer;
  });
}

export function resetShellMock(): void {
  handlers.clear();
  closeHandlers.clear();
  vi.clearAllMocks();
  invoke.mockImplementation(async () => null);
  appVersion.mockImplementation(async () => "1.4.2");
  open.mockImplementation(async () => null);
  save.mockImplementation(async () => null);
  ask.mockImplementation(async () => false);
  availableMonitors.mockImplementation(async () => []);
}
