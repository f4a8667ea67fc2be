// The leave guard of a page with an edit form: asks to discard unsaved edits, else lets go.
import { confirmDialog } from "./nativeDialogs";
import { setLeaveGuard } from "./navStore";

export function guardUnsavedEdits(dirty: () => boolean, message: string): () => void {
  return setLeaveGuard(async () =>
    !dirty() || confirmDialog(message, { kind: "warning", okLabel: "Descartar", cancelLabel: "Seguir editando" }),
  );
}
