// The current and the parallel translation, with the current one's copyright line.
import { bibleStore } from "../../console/bibleStore";
import { secondaryButtonClass } from "../../console/styles";
import { selectClass } from "../services/selectStyle";

export function TranslationBar({ onManage }: { onManage(): void }) {
  const translations = bibleStore((state) => state.translations);
  const translation = bibleStore((state) => state.translation);
  const secondary = bibleStore((state) => state.secondary);
  const current = translations.find((row) => row.code === translation);
  const copyright = current ? (current.copyright ?? "Sin información de copyright") : null;
  return (
    <div className="space-y-2">
      <div className="grid grid-cols-2 gap-2">
        <label className="block space-y-1">
          <span className="text-[11px] font-semibold text-zinc-400">Traducción</span>
          <select
            aria-label="Traducción"
            className={selectClass}
            value={translation ?? ""}
            onChange={(event) => void bibleStore.getState().setTranslation(event.target.value).catch(() => {})}
          >
            {translations.map((row) => (
              <option key={row.code} value={row.code}>
                {row.code} — {row.name}
              </option>
            ))}
          </select>
        </label>
        <label className="block space-y-1">
          <span className="text-[11px] font-semibold text-zinc-400">Paralela</span>
          <select
            aria-label="Versión paralela"
            className={selectClass}
            value={secondary ?? ""}
            onChange={(event) => bibleStore.getState().setSecondary(event.target.value === "" ? null : event.target.value)}
          >
            <option value="">Ninguna</option>
            {translations
              .filter((row) => row.code !== translation)
              .map((row) => (
                <option key={row.code} value={row.code}>
                  {row.code}
                </option>
              ))}
          </select>
        </label>
      </div>
      <div className="flex items-start gap-2">
        <p className="line-clamp-2 min-w-0 flex-1 text-[11px] text-zinc-500" title={copyright ?? undefined}>
          {copyright}
        </p>
        <button type="button" className={secondaryButtonClass} onClick={onManage}>
          Traducciones…
        </button>
      </div>
    </div>
  );
}
