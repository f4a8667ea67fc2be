// "Agregar canciones": search the song library and add songs to the open service, several in a row.
import { useEffect, useRef, useState } from "react";
import { ModalFrame } from "../../console/ModalFrame";
import { SnippetText } from "../../console/SnippetText";
import { songApi, type SongListRow } from "../../console/songApi";
import { serviceStore, useSongsInService } from "../../console/serviceStore";
import { inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { useAddQueue } from "./useAddQueue";

export const SONG_SEARCH_DELAY_MS = 120;

export function songQuery(text: string) {
  const trimmed = text.trim();
  return { text: trimmed === "" ? null : trimmed, tag: null, sort: trimmed === "" ? ("title" as const) : ("relevance" as const), limit: 100 };
}

export function songDetails(row: Pick<SongListRow, "author" | "key" | "tags">): string {
  const parts = [row.author ?? "", row.key ? `Tono ${row.key}` : "", row.tags.join(", ")].filter((part) => part.trim() !== "");
  return parts.length > 0 ? parts.join(" · ") : "—";
}

// Lists songs 120 ms after the last change of the text; only the newest request's answer counts.
function useSongSearch(text: string, onError: (text: string) => void) {
  const [rows, setRows] = useState<SongListRow[] | null>(null);
  const latest = useRef(0);
  useEffect(() => {
    const request = ++latest.current;
    const timer = setTimeout(() => {
      songApi.list(songQuery(text)).then(
        (found) => request === latest.current && setRows(found),
        (error: unknown) => request === latest.current && onError(errorMessage(error)),
      );
    }, SONG_SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text, onError]);
  return rows;
}

function SongRow({ row, inService, busy, onAdd }: { row: SongListRow; inService: boolean; busy: boolean; onAdd(): void }) {
  return (
    <li className="flex items-center gap-3 rounded-lg border border-white/5 px-3 py-2 hover:bg-white/[0.03]">
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium text-zinc-100">{row.title}</p>
        <p className="truncate text-[11px] text-zinc-500">{songDetails(row)}</p>
        <SnippetText text={row.snippet} />
      </div>
      {inService ? (
        <button type="button" disabled className={`${secondaryButtonClass} shrink-0 text-tally-preview`}>
          ✓ En el servicio
        </button>
      ) : (
        <button type="button" disabled={busy} className={`${primaryButtonClass} shrink-0`} onClick={onAdd}>
          + Agregar
        </button>
      )}
    </li>
  );
}

export function AddSongsDialog({ onClose }: { onClose(): void }) {
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const rows = useSongSearch(text, setError);
  const inService = useSongsInService();
  const queue = useAddQueue();
  const add = (id: number) => {
    queue.add(`song:${id}`, () => serviceStore.getState().addSong(id)).catch((failure: unknown) => setError(errorMessage(failure)));
  };
  const empty = text.trim() === "" ? "Tu biblioteca está vacía. Crea canciones en la pantalla Canciones." : "Sin resultados.";
  return (
    <ModalFrame title="Agregar canciones" onClose={onClose} wide>
      <div className="space-y-3">
        <input
          className={inputClass}
          aria-label="Buscar canciones"
          placeholder="Título, letra, autor, CCLI o etiqueta…"
          value={text}
          onChange={(event) => setText(event.target.value)}
          autoFocus
        />
        {error && (
          <p role="alert" className="text-xs text-red-400">
            {error}
          </p>
        )}
        {rows !== null && rows.length === 0 && <p className="py-6 text-center text-xs text-zinc-500">{empty}</p>}
        {rows !== null && rows.length > 0 && (
          <ul aria-label="Canciones" className="max-h-[52vh] space-y-1 overflow-y-auto pr-1">
            {rows.map((row) => (
              <SongRow key={row.id} row={row} inService={inService.has(row.id)} busy={queue.pending(`song:${row.id}`)} onAdd={() => add(row.id)} />
            ))}
          </ul>
        )}
        <div className="flex justify-end pt-1">
          <button type="button" className={secondaryButtonClass} onClick={onClose}>
            Listo
          </button>
        </div>
      </div>
    </ModalFrame>
  );
}
