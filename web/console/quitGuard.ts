import { errorMessage, invokeCommand } from "../windows/ipc";
import { askDialog } from "../windows/shellOps";
import { frameSources, type SaveStatus } from "./frameSources";
import { canLeave } from "./navStore";

export interface QuitDeps {
  // The current view's own unsaved edits (the song editor's, a theme's): may they be dropped?
  mayLeave(): Promise<boolean>;
  flush(): Promise<void>;
  saveState(): { status: SaveStatus; error: string | null };
  isOnAir(): boolean;
  ask(message: string): Promise<boolean>;
  quit(): Promise<unknown>;
}

const askToQuit = (message: string) =>
  askDialog(message, { kind: "warning", title: "Salir de Orlenta", okLabel: "Salir", cancelLabel: "Cancelar" });

export const defaultQuitDeps: QuitDeps = {
  mayLeave: canLeave,
  flush: () => frameSources.getState().flush(),
  saveState: () => ({ status: frameSources.getState().saveStatus, error: frameSources.getState().saveError }),
  isOnAir: () => frameSources.getState().isOnAirNow(),
  ask: askToQuit,
  quit: () => invokeCommand("quit_app"),
};

export const ON_AIR_QUESTION = "Hay contenido proyectándose en este momento. ¿Cerrar Orlenta de todos modos?";

export function unsavedQuestion(error: string | null): string {
  const reason = error ? `: ${error}` : "";
  return `No se pudo guardar el servicio${reason}. Si sales ahora se perderán los cambios. ¿Cerrar Orlenta de todos modos?`;
}

export function createQuitGuard(deps: QuitDeps): () => Promise<void> {
  let quitting = false;
  return async function quitGuard() {
    if (quitting) return;
    quitting = true;
    let flushError: string | null = null;
    await deps.flush().catch((error: unknown) => {
      flushError = errorMessage(error);
    });
    if (!(await deps.mayLeave().catch(() => false))) {
      quitting = false;
      return;
    }
    // A save that failed during the flush must not be thrown away without asking. If even the
    // question cannot be asked, stay open: the edits are still in the draft.
    const saved = flushError !== null ? { status: "error", error: flushError } : deps.saveState();
    if (saved.status === "error") {
      let discard = false;
      try {
        discard = await deps.ask(unsavedQuestion(saved.error));
      } catch {
        discard = false;
      }
      if (!discard) {
        quitting = false;
        return;
      }
    }
    try {
      if (deps.isOnAir() && !(await deps.ask(ON_AIR_QUESTION))) {
        quitting = false;
        return;
      }
      await deps.quit();
    } catch {
      await deps.quit().catch(() => {});
    }
  };
}

export const quitGuard = createQuitGuard(defaultQuitDeps);
