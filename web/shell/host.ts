// The page side of the desktop shell. The host injects `window.__orlentaIpc` into the top frame
// of its own pages: `post(cmd, args)` answers with the JSON result as text or rejects with the
// error text. The host calls `window.__orlentaShell.receive(packet)` for events and channel
// messages.
import { MAX_LOG_CHARS, wellFormedPrefix } from "./logText";

export type UnlistenFn = () => void;
export interface ShellEvent<T> {
  event: string;
  payload: T;
}

interface IpcPort {
  readonly label: string;
  // Where the host serves videos to the media player ("" when it cannot).
  readonly media?: string;
  post(cmd: string, args: unknown): Promise<unknown>;
}

export type HostPacket =
  | { kind: "event"; event: string; payload: unknown }
  | { kind: "channel"; id: number; index: number; message: unknown }
  | { kind: "channel-end"; id: number; count: number };

declare global {
  interface Window {
    __orlentaIpc?: IpcPort;
    __orlentaShell?: { receive(packet: HostPacket): void };
    __orlentaTest?: unknown;
  }
}

// A rejected call carries the host's plain error text, as the UI shows it.
function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const port = window.__orlentaIpc;
  if (!port) throw `Command ${cmd} not found`;
  let text: unknown;
  try {
    text = await port.post(cmd, args);
  } catch (error) {
    throw errorText(error);
  }
  return (typeof text === "string" ? JSON.parse(text) : text) as T;
}

// A line for the host's log as the host accepts it: no media token, well-formed, cut to length.
export function clientLogText(message: string): string {
  return wellFormedPrefix(withoutMediaToken(message), MAX_LOG_CHARS);
}

// A page handler that throws is a fault of the page: it goes to the host's log, where support
// finds it, as well as to the page's console. Logging never fails its caller.
function reportHandlerError(where: string, error: unknown): void {
  console.error(error);
  const text = error instanceof Error ? `${error.message}\n${error.stack ?? ""}` : String(error);
  try {
    invoke("log_client", { level: "error", message: clientLogText(`[${where}] ${text}`) }).catch(() => {});
  } catch {
    // nothing to do
  }
}

function shellCall<T>(operation: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`shell:${operation}`, args);
}

// ---- Ordered progress channels ----

interface ChannelSink {
  deliver(index: number, message: unknown): void;
  end(count: number): void;
}
const channels = new Map<number, ChannelSink>();
let channelCounter = 0;
const channelBase = Math.floor(Math.random() * 0x100000) * 0x100000;

function nextChannelId(): number {
  channelCounter = (channelCounter + 1) % 0x100000;
  return channelBase + channelCounter;
}

// Messages arrive with their index and are handed on in index order. The host ends the channel
// after the command's reply with the number of messages it sent.
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  #next = 0;
  #pending = new Map<number, T>();
  #count: number | null = null;

  constructor(onmessage?: (message: T) => void) {
    this.id = nextChannelId();
    this.onmessage = onmessage ?? (() => {});
    channels.set(this.id, this as ChannelSink);
  }

  deliver(index: number, message: T): void {
    if (index < this.#next || this.#pending.has(index)) return;
    this.#pending.set(index, message);
    while (this.#pending.has(this.#next)) {
      const ready = this.#pending.get(this.#next) as T;
      this.#pending.delete(this.#next);
      this.#next += 1;
      try {
        this.onmessage(ready);
      } catch (error) {
        reportHandlerError("canal", error);
      }
    }
    this.#release();
  }

  end(count: number): void {
    this.#count = count;
    this.#release();
  }

  #release(): void {
    if (this.#count !== null && this.#next >= this.#count) channels.delete(this.id);
  }

  toJSON(): { __channel: number } {
    return { __channel: this.id };
  }
}

// ---- Events ----

type Handler = (event: ShellEvent<unknown>) => void;
const listeners = new Map<string, Set<Handler>>();
const registrations = new Map<string, Promise<unknown>>();

export async function listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<UnlistenFn> {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
    registrations.set(event, shellCall("event.listen", { event }));
  }
  const own = handler as Handler;
  set.add(own);
  const listening = set;
  try {
    await registrations.get(event);
  } catch (error) {
    listening.delete(own);
    throw error;
  }
  return () => {
    listening.delete(own);
    if (listening.size === 0 && listeners.get(event) === listening) {
      listeners.delete(event);
      registrations.delete(event);
      shellCall("event.unlisten", { event }).catch(() => {});
    }
  };
}

export async function once<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const unlisten = await listen<T>(event, (e) => {
    unlisten();
    handler(e);
  });
  return unlisten;
}

// To every window, this one included.
export async function emit(event: string, payload?: unknown): Promise<void> {
  await shellCall("event.emit", { event, payload: payload ?? null });
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await shellCall("event.emit_to", { target, event, payload: payload ?? null });
}

export function receive(packet: HostPacket): void {
  switch (packet.kind) {
    case "event":
      for (const handler of [...(listeners.get(packet.event) ?? [])]) {
        try {
          handler({ event: packet.event, payload: packet.payload });
        } catch (error) {
          reportHandlerError(`evento ${packet.event}`, error);
        }
      }
      break;
    case "channel":
      channels.get(packet.id)?.deliver(packet.index, packet.message);
      break;
    case "channel-end":
      channels.get(packet.id)?.end(packet.count);
      break;
  }
}

// ---- Windows and monitors ----

export interface Monitor {
  name: string | null;
  position: { x: number; y: number };
  size: { width: number; height: number };
  scaleFactor: number;
  isPrimary: boolean;
}

export class CloseRequestedEvent {
  #prevented = false;
  preventDefault(): void {
    this.#prevented = true;
  }
  isPreventDefault(): boolean {
    return this.#prevented;
  }
}

const CLOSE_REQUESTED = "window://close-requested";

export const currentWindow = {
  get label(): string {
    return window.__orlentaIpc?.label ?? "main";
  },
  // A close request: a page that listens with onCloseRequested decides.
  close: () => shellCall<void>("window.close"),
  show: () => shellCall<void>("window.show"),
  hide: () => shellCall<void>("window.hide"),
  minimize: () => shellCall<void>("window.minimize"),
  maximize: () => shellCall<void>("window.maximize"),
  unmaximize: () => shellCall<void>("window.unmaximize"),
  toggleMaximize: () => shellCall<void>("window.toggle_maximize"),
  startDragging: () => shellCall<void>("window.start_dragging"),
  setFocus: () => shellCall<void>("window.set_focus"),
  isMaximized: () => shellCall<boolean>("window.is_maximized"),
  isMinimized: () => shellCall<boolean>("window.is_minimized"),
  isFullscreen: () => shellCall<boolean>("window.is_fullscreen"),
  isFocused: () => shellCall<boolean>("window.is_focused"),
  isVisible: () => shellCall<boolean>("window.is_visible"),
  title: () => shellCall<string>("window.title"),
  scaleFactor: () => shellCall<number>("window.scale_factor"),
  innerSize: () => shellCall<{ width: number; height: number }>("window.inner_size"),
  outerPosition: () => shellCall<{ x: number; y: number }>("window.outer_position"),
  currentMonitor: () => shellCall<Monitor | null>("window.current_monitor"),
  async onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn> {
    return listen(CLOSE_REQUESTED, async () => {
      const request = new CloseRequestedEvent();
      await handler(request);
      if (!request.isPreventDefault()) await shellCall("window.close", { force: true });
    });
  },
};

export function getAllWindows(): Promise<string[]> {
  return shellCall<string[]>("window.all");
}

export function availableMonitors(): Promise<Monitor[]> {
  return shellCall<Monitor[]>("window.available_monitors");
}

export function primaryMonitor(): Promise<Monitor | null> {
  return shellCall<Monitor | null>("window.primary_monitor");
}

// An element carrying this attribute drags its window when pressed directly (not through a
// child); a double click on it toggles maximise.
export const DRAG_REGION_ATTRIBUTE = "data-drag-region";

function onDragRegionPress(event: MouseEvent): void {
  if (event.button !== 0) return;
  const target = event.target as Element | null;
  if (!target?.hasAttribute?.(DRAG_REGION_ATTRIBUTE)) return;
  event.preventDefault();
  const call = event.detail === 2 ? currentWindow.toggleMaximize() : currentWindow.startDragging();
  call.catch(() => {});
}

// ---- Dialogs ----

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return shellCall("dialog.open", { ...options });
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return shellCall("dialog.save", { ...options });
}

function messageOptions(options: string | MessageDialogOptions | undefined): MessageDialogOptions {
  return typeof options === "string" ? { title: options } : (options ?? {});
}

export async function message(text: string, options?: string | MessageDialogOptions): Promise<void> {
  await shellCall("dialog.message", { message: text, buttons: "ok", ...messageOptions(options) });
}

export function ask(text: string, options?: string | MessageDialogOptions): Promise<boolean> {
  return shellCall("dialog.message", { message: text, buttons: "yes-no", ...messageOptions(options) });
}

export function confirm(text: string, options?: string | MessageDialogOptions): Promise<boolean> {
  return shellCall("dialog.message", { message: text, buttons: "ok-cancel", ...messageOptions(options) });
}

// ---- Application and process ----

export function appVersion(): Promise<string> {
  return shellCall<string>("app.version");
}

export function appName(): Promise<string> {
  return shellCall<string>("app.name");
}

// Not granted to any window: the UI quits through the quit_app command.
export async function exit(code = 0): Promise<void> {
  await shellCall("process.exit", { code });
}

export async function relaunch(): Promise<void> {
  await shellCall("process.restart");
}

export const restart = relaunch;

// The text with the media address's per-run token taken out, for lines that go to the log.
export function withoutMediaToken(text: string): string {
  const media = typeof window !== "undefined" ? window.__orlentaIpc?.media : undefined;
  if (!media) return text;
  const origin = media.slice(0, media.indexOf("/", "http://".length) + 1);
  return text.split(media).join(origin + "…/");
}

// The address of a local file; the host serves it only inside its asset scope. The media player
// loads only http(s) addresses, so videos come from the host's loopback address for them. Whether
// a file is a video is the library's word (a medium's kind, set by the import), never its name's.
export function convertFileSrc(path: string, kind: "image" | "video" = "image"): string {
  const media = typeof window !== "undefined" ? window.__orlentaIpc?.media : undefined;
  if (media && kind === "video") return media + encodeURIComponent(path);
  return "asset://localhost/" + encodeURIComponent(path);
}

if (typeof window !== "undefined") {
  window.__orlentaShell = { receive };
  if (typeof document !== "undefined") document.addEventListener("mousedown", onDragRegionPress);
  // End-to-end tests drive the page through the same interface.
  if (typeof navigator !== "undefined" && navigator.webdriver) {
    window.__orlentaTest = { invoke, Channel, listen, emit, currentWindow, appVersion };
  }
}
