// The lower section of the translations dialog: choose a Bible file, review what it holds, import
// it with progress, see the result.
import { useState } from "react";
import { bibleApi } from "../../console/bibleApi";
import type { BibleImportReport } from "../../console/bibleImportApi";
import { primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { choosePath } from "../../console/nativeDialogs";
import { BibleImportReview, type ReviewPhase } from "./BibleImportReview";
import { BIBLE_FILE_EXTENSIONS, formatCount } from "./bibleImportText";

type Phase =
  | { step: "idle" }
  | ReviewPhase
  | { step: "running"; done: number; total: number }
  | { step: "done"; report: BibleImportReport };

export interface BibleImportSectionProps {
  // Codes of the installed translations, for the replace warning.
  installed: string[];
  // Closes the dialog ("Listo").
  onClose: () => void;
  // After a successful import, before the done line: reload the translations and make the new
  // one current.
  onImported: (code: string) => Promise<void> | void;
}

export const reloadFailedText = (reason: string) => `La traducción se importó, pero no se pudo actualizar la lista de traducciones: ${reason}`;

export function BibleImportSection({ installed, onClose, onImported }: BibleImportSectionProps) {
  const [phase, setPhase] = useState<Phase>({ step: "idle" });
  const [error, setError] = useState<string | null>(null);

  async function chooseFile() {
    setError(null);
    const path = await choosePath("bibles.import", { title: "Archivo de Biblia", filters: [{ name: "Biblias", extensions: BIBLE_FILE_EXTENSIONS }] });
    if (!path) return;
    try {
      const preview = await bibleApi.detectImport(path);
      setPhase({ step: "review", path, preview, meta: { ...preview.meta, language: preview.meta.language || "es" } });
    } catch (e) {
      setError(errorMessage(e));
    }
  }

  async function runImport(review: ReviewPhase) {
    setPhase({ step: "running", done: 0, total: 0 });
    let report: BibleImportReport;
    try {
      report = await bibleApi.importBible(review.path, review.meta, ({ done, total }) => setPhase({ step: "running", done, total }));
    } catch (e) {
      setError(errorMessage(e));
      setPhase({ step: "idle" });
      return;
    }
    // The translation is installed by now: a failed reload of the list is not a failed import.
    try {
      await onImported(report.code);
    } catch (e) {
      setError(reloadFailedText(errorMessage(e)));
    }
    setPhase({ step: "done", report });
  }

  return (
    <section className="flex flex-col gap-3" aria-label="Importar traducción">
      <h3 className="text-sm font-bold text-zinc-100">Importar traducción</h3>
      {phase.step === "idle" && (
        <div className="flex flex-col items-start gap-3">
          <p className="text-[12px] text-zinc-400">
            Formatos: OSIS XML, Zefania XML, USFX, OpenSong XML y bases de OpenLP (<code>.sqlite</code>). Los archivos deben
            estar en UTF-8.
          </p>
          <button type="button" className={primaryButtonClass} onClick={() => void chooseFile()}>
            Elegir archivo…
          </button>
        </div>
      )}
      {phase.step === "review" && (
        <BibleImportReview
          phase={phase}
          installed={installed}
          onChange={(meta) => setPhase({ ...phase, meta })}
          onImport={() => void runImport(phase)}
          onCancel={() => setPhase({ step: "idle" })}
        />
      )}
      {phase.step === "running" && (
        <div className="flex flex-col gap-2">
          <p role="status" className="text-[13px] text-zinc-300">
            {phase.total === 0
              ? "Leyendo archivo…"
              : `Importando ${formatCount(phase.done)} de ${formatCount(phase.total)} versículos…`}
          </p>
          <div className="h-1 w-full overflow-hidden rounded bg-white/10">
            <div
              role="progressbar"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={Math.round(phase.total === 0 ? 5 : (phase.done / phase.total) * 100)}
              className="h-full bg-orl-gold transition-[width]"
              style={{ width: `${phase.total === 0 ? 5 : (phase.done / phase.total) * 100}%` }}
            />
          </div>
        </div>
      )}
      {phase.step === "done" && (
        <div className="flex flex-col items-start gap-3">
          <p role="status" className="text-[13px] text-emerald-400">
            {phase.report.code}: {formatCount(phase.report.verses)} versículos en {formatCount(phase.report.books)} libros.
          </p>
          <div className="flex gap-2">
            <button type="button" className={primaryButtonClass} onClick={onClose}>
              Listo
            </button>
            <button type="button" className={secondaryButtonClass} onClick={() => setPhase({ step: "idle" })}>
              Importar otra
            </button>
          </div>
        </div>
      )}
      {error && (
        <p role="alert" className="text-[12px] text-red-400">
          {error}
        </p>
      )}
    </section>
  );
}
