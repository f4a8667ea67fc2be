import { navStore } from "../../console/navStore";
import { serviceStore } from "../../console/serviceStore";

const historyButton = "grid h-7 w-7 place-items-center rounded-md text-sm text-zinc-400 transition hover:bg-white/10 hover:text-zinc-100 disabled:opacity-30";

export function LiveServiceHeader() {
  const name = serviceStore((state) => state.draft?.name ?? null);
  const canUndo = serviceStore((state) => state.past.length > 0);
  const canRedo = serviceStore((state) => state.future.length > 0);
  return (
    <div className="flex items-center gap-1">
      <button
        type="button"
        title="Abrir la pantalla Servicios"
        onClick={() => navStore.getState().setView("services")}
        className="min-w-0 flex-1 truncate rounded-md px-2 py-1 text-left text-sm font-semibold text-zinc-100 transition hover:bg-white/5 hover:text-orl-gold"
      >
        {name ?? "Sin servicio abierto"}
      </button>
      <button type="button" aria-label="Deshacer" title="Deshacer (⌘/Ctrl Z)" disabled={!canUndo} className={historyButton} onClick={() => serviceStore.getState().undo()}>
        ↶
      </button>
      <button type="button" aria-label="Rehacer" title="Rehacer (⌘/Ctrl Mayús Z)" disabled={!canRedo} className={historyButton} onClick={() => serviceStore.getState().redo()}>
        ↷
      </button>
    </div>
  );
}
