// The native dialogs as the console's screens call them. A dialog that fails to open says so in a
// toast and counts as cancelled, so no screen needs its own try/catch around it. File choosers
// start in the folder last used for the same action (kept in local storage); without one the
// shell starts in the home folder.
import { errorMessage } from "../windows/ipc";
import { askDialog, openDialog, saveDialog, type AskDialogOptions, type OpenDialogOptions, type SaveDialogOptions } from "../windows/shellOps";
import { toastStore } from "./toastStore";

export const DIALOG_FOLDERS_KEY = "orlenta.dialogs.folders";

type Folders = Record<string, string>;

function readFolders(): Folders {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(DIALOG_FOLDERS_KEY) ?? "{}");
    return stored && typeof stored === "object" && !Array.isArray(stored) ? (stored as Folders) : {};
  } catch {
    return {};
  }
}

export function lastFolder(action: string): string | undefined {
  const folder = readFolders()[action];
  return typeof folder === "string" && folder !== "" ? folder : undefined;
}

function rememberFolder(action: string, folder: string): void {
  try {
    localStorage.setItem(DIALOG_FOLDERS_KEY, JSON.stringify({ ...readFolders(), [action]: folder }));
  } catch {
    // Without storage the next chooser simply starts in the home folder.
  }
}

export function folderOf(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  if (cut < 0) return path;
  return cut === 0 ? path.slice(0, 1) : path.slice(0, cut);
}

export function dialogFailureText(error: unknown): string {
  return `No se pudo abrir el diálogo: ${errorMessage(error)}`;
}

async function shown<T>(call: () => Promise<T>, cancelled: T): Promise<T> {
  try {
    return await call();
  } catch (error) {
    toastStore.getState().push("error", dialogFailureText(error), 8000);
    return cancelled;
  }
}

const asList = (answer: string | string[] | null): string[] => (answer === null ? [] : Array.isArray(answer) ? answer : [answer]);

// Chooses files (or one folder with `directory`) for `action`; an empty list when cancelled.
export async function choosePaths(action: string, options: OpenDialogOptions): Promise<string[]> {
  const paths = asList(await shown(() => openDialog({ ...options, defaultPath: lastFolder(action) }), null));
  if (paths.length > 0) rememberFolder(action, options.directory ? paths[0] : folderOf(paths[0]));
  return paths;
}

export async function choosePath(action: string, options: Omit<OpenDialogOptions, "multiple">): Promise<string | null> {
  return (await choosePaths(action, { ...options, multiple: false }))[0] ?? null;
}

// Asks where to save `fileName` for `action`; null when cancelled.
export async function chooseSavePath(action: string, fileName: string, options: Omit<SaveDialogOptions, "defaultPath">): Promise<string | null> {
  const folder = lastFolder(action);
  const defaultPath = folder ? `${folder.replace(/[/\\]+$/, "")}/${fileName}` : fileName;
  const path = await shown(() => saveDialog({ ...options, defaultPath }), null);
  if (path) rememberFolder(action, folderOf(path));
  return path;
}

// The native question; false when declined or when it could not be asked.
export function confirmDialog(message: string, options: AskDialogOptions): Promise<boolean> {
  return shown(() => askDialog(message, options), false);
}
