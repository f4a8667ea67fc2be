import { useEffect, useState } from "react";
import { IMAGE_EXTENSIONS, VIDEO_EXTENSIONS, mediaApi, mediaRowsStore, thumbnailUrl, type MediaRecord } from "../../console/mediaApi";
import { ModalFrame } from "../../console/ModalFrame";
import { inputClass, secondaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { choosePaths } from "../../console/nativeDialogs";
import { pickerImportStatus } from "./mediaText";

interface Props {
  onPick: (row: MediaRecord) => void;
  onClose: () => void;
  kind?: "image" | "video";
  title?: string;
}

const SEARCH_DELAY_MS = 150;

function extensionsFor(kind: Props["kind"]): string[] {
  if (kind === "video") return VIDEO_EXTENSIONS;
  if (kind === "image") return IMAGE_EXTENSIONS;
  return [...IMAGE_EXTENSIONS, ...VIDEO_EXTENSIONS];
}

// Lets another screen choose a medium, or bring new ones in first.
export function MediaPicker({ onPick, onClose, kind, title = "Agregar imagen o video" }: Props) {
  const [text, setText] = useState("");
  const [rows, setRows] = useState<MediaRecord[]>([]);
  const [status, setStatus] = useState<string | null>(null);
  const [listings, setListings] = useState(0);

  useEffect(() => {
    let current = true;
    const timer = window.setTimeout(() => {
      const trimmed = text.trim();
      mediaApi
        .list({ text: trimmed === "" ? null : trimmed, kind: kind ?? null })
        .then((found) => current && setRows(found))
        .catch((error) => current && setStatus(errorMessage(error)));
    }, SEARCH_DELAY_MS);
    return () => {
      current = false;
      window.clearTimeout(timer);
    };
  }, [text, kind, listings]);

  const importFiles = async () => {
    const paths = await choosePaths("media.import", { multiple: true, filters: [{ name: "Medios", extensions: extensionsFor(kind) }] });
    if (paths.length === 0) return;
    try {
      const report = await mediaApi.import(paths, null, () => {});
      setStatus(pickerImportStatus(report));
      await mediaRowsStore.getState().refresh();
      setListings((n) => n + 1);
    } catch (error) {
      setStatus(errorMessage(error));
    }
  };

  const pick = (row: MediaRecord) => {
    onPick(row);
    onClose();
  };

  return (
    <ModalFrame title={title} onClose={onClose} wide>
      <div className="flex items-center gap-2">
        <input
          className={inputClass}
          placeholder="Buscar por nombre, etiqueta o carpeta…"
          aria-label="Buscar medios"
          value={text}
          onChange={(event) => setText(event.target.value)}
          autoFocus
        />
        <button type="button" className={`${secondaryButtonClass} shrink-0`} onClick={importFiles}>
          Importar…
        </button>
      </div>
      {status && (
        <p role="status" className="mt-2 text-xs text-zinc-400">
          {status}
        </p>
      )}
      {rows.length === 0 ? (
        <p className="mt-6 text-center text-xs text-zinc-500">No hay medios que coincidan.</p>
      ) : (
        <ul className="mt-3 grid max-h-[55vh] grid-cols-3 gap-2 overflow-y-auto sm:grid-cols-4">
          {rows.map((row) => (
            <li key={row.id}>
              <button
                type="button"
                className="w-full rounded-lg border border-white/10 p-1 text-left hover:border-orl-gold/50"
                onClick={() => pick(row)}
              >
                <div className="aspect-video overflow-hidden rounded bg-black">
                  {row.kind === "video" ? (
                    <video src={thumbnailUrl(row)} muted preload="metadata" className="h-full w-full object-cover" />
                  ) : (
                    <img src={thumbnailUrl(row)} alt="" className="h-full w-full object-cover" />
                  )}
                </div>
                <span className="mt-1 block truncate text-[11px] text-zinc-300">
                  {row.kind === "video" ? "▶ " : ""}
                  {row.name}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </ModalFrame>
  );
}
