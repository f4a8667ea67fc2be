// The song library list: search, sort, tag filter and one row per song.
import { memo, startTransition, useEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { serviceStore, songIdsOf, useSongsInService } from "../../console/serviceStore";
import type { SongListRow, SongSort } from "../../console/songApi";
import { songListStore } from "../../console/songListStore";
import { SnippetText } from "../../console/SnippetText";
import { inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { useAddQueue } from "../../console/useAddQueue";
import { errorMessage } from "../../windows/ipc";
import { FilterChip } from "./FilterChip";
import { exportLibrary } from "./songExport";
import type { Status } from "./useSongEditor";

interface Props {
  selectedId: number | null;
  onSelect(id: number): void;
  onNew(): void;
  onImport(): void;
  onNotice(notice: Status): void;
}

const sortLabels: [SongSort, string][] = [
  ["relevance", "Relevancia"],
  ["title", "Título"],
  ["recent", "Recientes"],
  ["author", "Autor"],
];

export function countLine(rows: number, total: number, text: string, tag: string | null, loading: boolean): string {
  const whole = rows === total || (text.trim() === "" && tag === null);
  return `${whole ? `${total} canciones` : `${rows} de ${total}`}${loading ? " …" : ""}`;
}

export function detailLine(row: SongListRow): string {
  const parts = [
    row.author,
    row.key ? `Tono ${row.key}` : null,
    row.bpm !== null && row.bpm !== undefined ? `${row.bpm} BPM` : null,
    row.ccli ? `CCLI ${row.ccli}` : null,
  ].filter((part): part is string => !!part);
  return parts.length > 0 ? parts.join(" · ") : "—";
}

async function addRowToService(songId: number): Promise<Status> {
  const already = songIdsOf(serviceStore.getState().draft?.items).has(songId);
  try {
    await serviceStore.getState().addSong(songId);
    return { tone: "ok", text: already ? "Esa canción ya está en el servicio" : "Agregada al servicio" };
  } catch (error) {
    return { tone: "error", text: errorMessage(error) };
  }
}

interface RowProps {
  row: SongListRow;
  selected: boolean;
  inService: boolean;
  onSelect(id: number): void;
  onNotice(notice: Status): void;
}

// Rows only redraw when their own data change, so a keystroke costs one pass over new rows.
const SongRow = memo(function SongRow({ row, selected, inService, onSelect, onNotice }: RowProps) {
  const queue = useAddQueue();
  const adding = queue.pending("song");
  return (
    <li className="group relative">
      <button
        type="button"
        aria-current={selected ? "true" : undefined}
        onClick={() => onSelect(row.id)}
        className={`w-full rounded-lg border px-3 py-2 text-left transition ${
          selected ? "border-orl-gold/60 bg-orl-gold/[0.06]" : "border-transparent hover:bg-white/[0.04]"
        }`}
      >
        <p className={`truncate pr-20 text-[13px] font-semibold ${selected ? "text-orl-gold" : "text-zinc-100"}`}>{row.title}</p>
        <p className="truncate text-[11px] text-zinc-500">{detailLine(row)}</p>
        <SnippetText text={row.snippet} />
      </button>
      <button
        type="button"
        disabled={inService || adding}
        onClick={queue.press("song", async () => onNotice(await addRowToService(row.id)))}
        className="absolute right-2 top-2 hidden rounded-md border border-white/10 bg-orl-ink px-2 py-0.5 text-[10px] text-zinc-300 hover:text-orl-gold disabled:opacity-50 group-focus-within:block group-hover:block"
      >
        {inService ? "✓ En servicio" : "+ Servicio"}
      </button>
    </li>
  );
});

// A fresh answer draws the rows that fit on screen first and the rest one frame later, in the
// background, so the keystroke that asked for it is answered on screen without waiting for them.
export const FIRST_ROWS = 24;

function useRowsInStages(rows: SongListRow[]): SongListRow[] {
  const [drawn, setDrawn] = useState({ rows, count: FIRST_ROWS });
  if (drawn.rows !== rows) setDrawn({ rows, count: FIRST_ROWS });
  useEffect(() => {
    if (drawn.count >= rows.length) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => startTransition(() => setDrawn({ rows, count: rows.length })));
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [rows, drawn.count]);
  return drawn.count >= rows.length ? rows : rows.slice(0, drawn.count);
}

export function SongList({ selectedId, onSelect, onNew, onImport, onNotice }: Props) {
  const search = useRef<HTMLInputElement>(null);
  const { text, tag, sort, rows, tags, total, loading, error } = songListStore(
    useShallow((state) => ({
      text: state.text,
      tag: state.tag,
      sort: state.sort,
      rows: state.rows,
      tags: state.tags,
      total: state.total,
      loading: state.loading,
      error: state.error,
    })),
  );
  const { setText, setTag, setSort } = songListStore.getState();
  const inService = useSongsInService();
  const drawnRows = useRowsInStages(rows);

  useEffect(() => {
    void songListStore.getState().refresh();
    search.current?.focus();
  }, []);

  const exportAll = async () => {
    const outcome = await exportLibrary();
    if (outcome) onNotice(outcome);
  };
  const searching = text.trim() !== "";

  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="space-y-2 border-b border-white/10 p-3">
        <div className="flex gap-2">
          <button type="button" className={primaryButtonClass} onClick={onNew}>
            + Nueva
          </button>
          <button type="button" className={secondaryButtonClass} onClick={onImport}>
            Importar
          </button>
          <button
            type="button"
            className={secondaryButtonClass}
            title="Exportar toda la biblioteca como OpenLyrics XML"
            disabled={total === 0}
            onClick={exportAll}
          >
            Exportar
          </button>
        </div>
        <input
          ref={search}
          type="search"
          className={inputClass}
          placeholder="Título, letra, autor, CCLI o etiqueta…"
          aria-label="Buscar canciones"
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        <div className="flex items-center justify-between gap-2 text-[11px] text-zinc-500">
          <span aria-live="polite">{countLine(rows.length, total, text, tag, loading)}</span>
          <select
            aria-label="Ordenar por"
            className="rounded-md border border-white/10 bg-orl-ink px-2 py-1 text-[11px] text-zinc-300"
            value={sort}
            onChange={(event) => setSort(event.target.value as SongSort)}
          >
            {sortLabels
              .filter(([value]) => value !== "relevance" || searching)
              .map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
          </select>
        </div>
        {tags.length > 0 && (
          <div role="group" aria-label="Filtrar por etiqueta" className="flex flex-wrap gap-1">
            <FilterChip active={tag === null} onClick={() => setTag(null)}>
              Todas
            </FilterChip>
            {tags.map((entry) => {
              const active = tag !== null && entry.tag.toLowerCase() === tag.toLowerCase();
              return (
                <FilterChip key={entry.tag} active={active} onClick={() => setTag(active ? null : entry.tag)}>
                  {entry.tag} <span className="opacity-60">{entry.songs}</span>
                </FilterChip>
              );
            })}
          </div>
        )}
      </div>
      {error && <p className="px-3 pt-2 text-xs text-red-400">{error}</p>}
      <div className="min-h-0 flex-1 overflow-y-auto p-2">
        {rows.length === 0 && !loading ? (
          <p className="p-3 text-xs text-zinc-500">
            {total === 0 ? "Tu biblioteca está vacía. Crea una canción o importa las que ya tienes." : "Sin resultados."}
          </p>
        ) : (
          <ul aria-label="Canciones" className="space-y-0.5">
            {drawnRows.map((row) => (
              <SongRow
                key={row.id}
                row={row}
                selected={row.id === selectedId}
                inService={inService.has(row.id)}
                onSelect={onSelect}
                onNotice={onNotice}
              />
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
