// Shortcuts from the live view to the library screens.
import { navStore } from "../../console/navStore";
import { primaryButtonClass, secondaryButtonClass } from "../../console/styles";

export function LiveQuickActions() {
  const nav = navStore.getState;
  return (
    <div className="flex flex-wrap gap-1.5">
      <button type="button" className={primaryButtonClass} onClick={() => nav().editSong(null)}>
        + Canción
      </button>
      <button type="button" className={secondaryButtonClass} onClick={() => nav().setView("bibles")}>
        Biblia
      </button>
      <button type="button" className={secondaryButtonClass} onClick={() => nav().setView("media")}>
        Medios
      </button>
      <button type="button" className={secondaryButtonClass} onClick={() => nav().openImport()}>
        Importar
      </button>
    </div>
  );
}
