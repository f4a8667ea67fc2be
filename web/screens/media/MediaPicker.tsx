// Choosing a medium of the library: a search field over the media rows and one tile per medium.
import { useEffect, useState } from "react";
import { fileUrl, mediaRowsStore, type MediaRow } from "../../console/mediaApi";
import { ModalFrame } from "../../console/ModalFrame";
import { inputClass } from "../../console/styles";

interface Props {
  onPick(row: MediaRow): void;
  onClose(): void;
  kind?: "image" | "video";
  title?: string;
}

export function MediaPicker({ onPick, onClose, kind, title = "Agregar imagen o video" }: Props) {
  const rows = mediaRowsStore((state) => state.rows);
  const [search, setSearch] = useState("");
  useEffect(() => {
    mediaRowsStore.getState().load().catch(() => {});
  }, []);
  const needle = search.trim().toLowerCase();
  const shown = rows.filter((row) => (!kind || row.kind === kind) && (needle === "" || row.name.toLowerCase().includes(needle)));
  return (
    <ModalFrame title={title} onClose={onClose} wide>
      <input className={inputClass} placeholder="Buscar medios…" aria-label="Buscar medios" value={search} onChange={(event) => setSearch(event.target.value)} autoFocus />
      {shown.length === 0 ? (
        <p className="mt-4 text-center text-xs text-zinc-500">No hay medios que coincidan.</p>
      ) : (
        <ul className="mt-4 grid grid-cols-4 gap-2">
          {shown.map((row) => (
            <li key={row.id}>
              <button
                type="button"
                className="w-full overflow-hidden rounded-lg border border-white/10 text-left hover:border-orl-gold/50"
                onClick={() => {
                  onPick(row);
                  onClose();
                }}
              >
                {row.kind === "image" ? (
                  <img src={fileUrl({ path: row.thumbPath ?? row.path })} alt="" className="aspect-video w-full object-cover" />
                ) : (
                  <span className="grid aspect-video place-items-center bg-white/5 text-xs text-zinc-500">Video</span>
                )}
                <span className="block truncate px-2 py-1 text-[11px] text-zinc-300">{row.name}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </ModalFrame>
  );
}
