// "Traducciones": the installed translations, their removal, and the import of a new one.
import { useState } from "react";
import { bibleApi, type BibleTranslationInfo } from "../../console/bibleApi";
import { bibleStore } from "../../console/bibleStore";
import { ModalFrame } from "../../console/ModalFrame";
import { serviceStore } from "../../console/serviceStore";
import { dangerButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { confirmDialog } from "../../console/nativeDialogs";
import { BibleImportSection } from "./BibleImportSection";

const formatLabels: Record<string, string> = {
  osis: "OSIS XML",
  zefania: "Zefania XML",
  usfx: "USFX",
  opensong: "OpenSong XML",
  openlp: "OpenLP (.sqlite)",
};

export function translationDetails(row: BibleTranslationInfo): string {
  const counts = `${row.verses.toLocaleString("es-MX")} versículos · ${row.books} libros · ${row.language}`;
  return row.sourceFormat === null ? counts : `${counts} · ${formatLabels[row.sourceFormat] ?? row.sourceFormat}`;
}

// How many items of the open service show this translation, as the current or the parallel one.
function itemsUsing(code: string): number {
  const items = serviceStore.getState().draft?.items ?? [];
  return items.filter(({ payload }) => payload.kind === "scripture" && (payload.translation === code || payload.secondary === code)).length;
}

export function removalQuestion(row: BibleTranslationInfo, used: number): string {
  const question = `¿Quitar la traducción «${row.name}» (${row.code})? Podrás importarla de nuevo desde su archivo.`;
  if (used === 0) return question;
  const items = used === 1 ? "1 elemento" : `${used} elementos`;
  return `${question}\n\nEl servicio abierto usa esta traducción en ${items}: se mostrarán con el aviso de traducción no instalada.`;
}

export function TranslationsDialog({ onClose }: { onClose(): void }) {
  const translations = bibleStore((state) => state.translations);
  const [alert, setAlert] = useState<string | null>(null);

  // A finished import lists the new translation and makes it the current one.
  const imported = async (code: string) => {
    const { loadTranslations, setTranslation } = bibleStore.getState();
    await loadTranslations();
    await setTranslation(code);
  };

  const remove = async (row: BibleTranslationInfo) => {
    const confirmed = await confirmDialog(removalQuestion(row, itemsUsing(row.code)), {
      title: "Quitar traducción",
      kind: "warning",
      okLabel: "Quitar",
      cancelLabel: "Cancelar",
    });
    if (!confirmed) return;
    try {
      await bibleApi.deleteTranslation(row.code);
      await bibleStore.getState().loadTranslations();
      setAlert(null);
    } catch (failure) {
      setAlert(errorMessage(failure));
    }
  };

  return (
    <ModalFrame title="Traducciones" onClose={onClose} wide>
      <div className="space-y-4">
        <section aria-label="Instaladas" className="space-y-2">
          <h3 className="text-[11px] font-semibold uppercase tracking-wide text-zinc-500">Instaladas</h3>
          {translations.length === 0 ? (
            <p className="text-sm text-zinc-500">No hay biblias instaladas. Orlenta no incluye textos con derechos de autor: importa los archivos que tengas licenciados.</p>
          ) : (
            <ul className="divide-y divide-white/5 rounded-lg border border-white/10">
              {translations.map((row) => (
                <li key={row.code} className="flex items-center gap-3 px-3 py-2">
                  <div className="min-w-0 flex-1">
                    <p className="text-sm text-zinc-100">
                      {row.name} <span className="font-mono text-xs text-orl-gold">{row.code}</span>
                    </p>
                    <p className="text-[11px] text-zinc-500">{translationDetails(row)}</p>
                    <p className="truncate text-[11px] text-zinc-600">{row.copyright ?? "Sin información de copyright"}</p>
                  </div>
                  <button type="button" className={dangerButtonClass} onClick={() => void remove(row)}>
                    Quitar
                  </button>
                </li>
              ))}
            </ul>
          )}
        </section>
        <BibleImportSection installed={translations.map((row) => row.code)} onClose={onClose} onImported={imported} />
        {alert !== null && (
          <p role="alert" className="text-sm text-red-400">
            {alert}
          </p>
        )}
      </div>
    </ModalFrame>
  );
}
