// Importing a song library: choose a file or folder, see the format found, follow the chunked
// progress and read the report.
import { useState } from "react";
import { ModalFrame } from "../../console/ModalFrame";
import { choosePath } from "../../console/nativeDialogs";
import { songApi, type SongImportReport, type SongSource } from "../../console/songApi";
import { primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { SongImportReportView } from "./SongImportReportView";

interface Props {
  onClose(): void;
  onImported(): void;
}

type Step =
  | { step: "pick" }
  | { step: "ready"; path: string; source: SongSource }
  | { step: "running"; done: number; total: number }
  | { step: "done"; report: SongImportReport };

export const SOURCE_LABELS: Record<SongSource, string> = {
  native: "Orlenta",
  open_lp: "OpenLP",
  open_lyrics: "OpenLyrics (XML)",
  easy_worship: "EasyWorship / texto / RTF",
};

const FILE_FILTERS = [{ name: "Canciones", extensions: ["sqlite", "sqlite3", "db", "xml", "txt", "rtf"] }];

export function SongImportDialog({ onClose, onImported }: Props) {
  const [state, setState] = useState<Step>({ step: "pick" });
  const [error, setError] = useState<string | null>(null);

  const choose = async (directory: boolean) => {
    setError(null);
    const path = await choosePath(
      "songs.import",
      directory ? { directory: true, title: "Carpeta de canciones" } : { directory: false, title: "Archivo de canciones", filters: FILE_FILTERS },
    );
    if (!path) return;
    try {
      const { source } = await songApi.detectImport(path);
      setState({ step: "ready", path, source });
    } catch (caught) {
      setError(errorMessage(caught));
    }
  };

  const runImport = async (path: string) => {
    setState({ step: "running", done: 0, total: 0 });
    try {
      const report = await songApi.importLibrary(path, ({ done, total }) => setState({ step: "running", done, total }));
      setState({ step: "done", report });
      onImported();
    } catch (caught) {
      setError(errorMessage(caught));
      setState({ step: "pick" });
    }
  };

  return (
    <ModalFrame title="Importar canciones" onClose={onClose} wide>
      <div className="space-y-4 text-sm text-zinc-300">
        {state.step === "pick" && (
          <>
            <p className="text-[13px] leading-relaxed text-zinc-400">
              Formatos: base de OpenLP (<code>songs.sqlite</code>), OpenLyrics (<code>.xml</code>, archivo o carpeta),
              EasyWorship 6/7 (carpeta con <code>Songs.db</code>) y texto o RTF. Las canciones que ya existen se omiten.
            </p>
            <div className="flex gap-2">
              <button type="button" className={primaryButtonClass} onClick={() => void choose(false)}>
                Elegir archivo…
              </button>
              <button type="button" className={secondaryButtonClass} onClick={() => void choose(true)}>
                Elegir carpeta…
              </button>
            </div>
          </>
        )}
        {state.step === "ready" && (
          <>
            <p>
              Formato detectado: <strong className="font-bold text-orl-gold">{SOURCE_LABELS[state.source]}</strong>
            </p>
            <p className="break-all font-mono text-xs text-zinc-500">{state.path}</p>
            <div className="flex gap-2">
              <button type="button" className={primaryButtonClass} onClick={() => void runImport(state.path)}>
                Importar
              </button>
              <button type="button" className={secondaryButtonClass} onClick={() => setState({ step: "pick" })}>
                Elegir otro
              </button>
            </div>
          </>
        )}
        {state.step === "running" && <ImportProgressView done={state.done} total={state.total} />}
        {state.step === "done" && (
          <>
            <SongImportReportView report={state.report} />
            <button type="button" className={primaryButtonClass} onClick={onClose}>
              Listo
            </button>
          </>
        )}
        {error && <p className="text-xs text-red-400">{error}</p>}
      </div>
    </ModalFrame>
  );
}

function ImportProgressView({ done, total }: { done: number; total: number }) {
  const percent = total > 0 ? (done / total) * 100 : 5;
  return (
    <div role="status" className="space-y-2">
      <p>{total > 0 ? `Importando ${done} de ${total}…` : "Leyendo archivos…"}</p>
      <div className="h-1 overflow-hidden rounded-full bg-white/10">
        <div
          data-testid="import-progress-bar"
          className="h-full bg-orl-gold transition-[width] duration-300"
          style={{ width: `${percent}%` }}
        />
      </div>
    </div>
  );
}
