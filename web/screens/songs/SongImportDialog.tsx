// Importing a song library from a file: choose it, follow the progress, read the report.
import { useState } from "react";
import { ModalFrame } from "../../console/ModalFrame";
import { songApi, type ImportProgress } from "../../console/songApi";
import { primaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { openDialog } from "../../windows/shellOps";

interface Props {
  onClose(): void;
  onImported(): void;
}

type Stage = { kind: "idle" } | { kind: "running"; progress: ImportProgress | null } | { kind: "done"; report: string } | { kind: "failed"; text: string };

export function SongImportDialog({ onClose, onImported }: Props) {
  const [stage, setStage] = useState<Stage>({ kind: "idle" });
  const start = async () => {
    try {
      const chosen = await openDialog({ title: "Importar canciones" });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (!path) return;
      setStage({ kind: "running", progress: null });
      const report = await songApi.importLibrary(path, (progress) => setStage({ kind: "running", progress }));
      setStage({ kind: "done", report: JSON.stringify(report, null, 2) });
      onImported();
    } catch (error) {
      setStage({ kind: "failed", text: errorMessage(error) });
    }
  };
  return (
    <ModalFrame title="Importar canciones" onClose={onClose}>
      <div className="space-y-3 text-sm text-zinc-300">
        <p>Importa canciones desde OpenLyrics, EasyWorship, OpenLP, RTF o texto.</p>
        <button type="button" className={primaryButtonClass} disabled={stage.kind === "running"} onClick={start}>
          Elegir archivo…
        </button>
        {stage.kind === "running" && (
          <p role="status" className="text-xs text-zinc-400">
            {stage.progress ? `Importando… ${stage.progress.done} de ${stage.progress.total}` : "Importando…"}
          </p>
        )}
        {stage.kind === "done" && <pre className="max-h-64 overflow-auto rounded bg-black/30 p-2 text-xs">{stage.report}</pre>}
        {stage.kind === "failed" && <p className="text-xs text-red-400">{stage.text}</p>}
      </div>
    </ModalFrame>
  );
}
