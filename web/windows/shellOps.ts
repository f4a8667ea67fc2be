// Window and dialog operations of the shell that the views use. The shell module grows these
// operations; until one is there, calling it rejects with a plain text like a failed command.
import * as shell from "../shell";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: FileFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: FileFilter[];
}

export interface AskDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export interface CloseRequestedEvent {
  preventDefault(): void;
}

export interface WindowOps {
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  startDragging(): Promise<void>;
  onCloseRequested(handler: (event: CloseRequestedEvent) => void): Promise<shell.UnlistenFn>;
}

type AnyFn = (...args: never[]) => unknown;

function operation<F extends AnyFn>(owner: unknown, name: string): F {
  return ((...args: never[]) => {
    const fn = (owner as Record<string, unknown> | undefined)?.[name];
    if (typeof fn !== "function") return Promise.reject(`operación del shell no disponible: ${name}`);
    return (fn as AnyFn).apply(owner, args);
  }) as F;
}

export const openDialog = operation<(options: OpenDialogOptions) => Promise<string | string[] | null>>(shell, "open");
export const saveDialog = operation<(options: SaveDialogOptions) => Promise<string | null>>(shell, "save");
export const askDialog = operation<(message: string, options: AskDialogOptions) => Promise<boolean>>(shell, "ask");
// The shell's monitors in the same order as the back end's list_displays.
export const availableMonitors = operation<() => Promise<shell.Monitor[]>>(shell, "availableMonitors");

export const currentWindowOps: WindowOps = {
  minimize: operation(shell.currentWindow, "minimize"),
  toggleMaximize: operation(shell.currentWindow, "toggleMaximize"),
  close: operation(shell.currentWindow, "close"),
  startDragging: operation(shell.currentWindow, "startDragging"),
  onCloseRequested: operation(shell.currentWindow, "onCloseRequested"),
};

export { appVersion, restart, listen, emit } from "../shell";

// Marks a drag region: the shell drags the window when the element itself (not one of its
// children) is pressed, and toggles maximise on a double click.
export const dragRegion = { "data-drag-region": "" } as const;
