// The live view's song search: Ctrl+K, a few words, Enter puts the first song into the service.
import { useDeferredValue, useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { navStore } from "../../console/navStore";
import { serviceStore } from "../../console/serviceStore";
import { songListStore } from "../../console/songListStore";
import { SnippetText } from "../../console/SnippetText";
import { isRepeatClick, useAddQueue } from "../../console/useAddQueue";
import { invokeCommand } from "../../windows/ipc";
import { KeyCap } from "../live/KeyCap";

export const QUICK_SEARCH_LIMIT = 40;

export interface SongSearchHit {
  id: number;
  title: string;
  author: string | null;
  snippet: string | null;
}

function useSearch(text: string, version: number) {
  const [hits, setHits] = useState<SongSearchHit[]>([]);
  const [elapsed, setElapsed] = useState<number | null>(null);
  useEffect(() => {
    if (text.trim() === "") {
      setHits([]);
      setElapsed(null);
      return;
    }
    let live = true;
    const started = performance.now();
    invokeCommand<SongSearchHit[]>("search_songs", { query: text, limit: QUICK_SEARCH_LIMIT }).then(
      (answer) => {
        if (!live) return;
        setHits(answer);
        setElapsed(performance.now() - started);
      },
      () => live && setHits([]),
    );
    return () => {
      live = false;
    };
  }, [text, version]);
  return { hits, elapsed };
}

export function QuickSongSearch() {
  const [text, setText] = useState("");
  const deferred = useDeferredValue(text);
  const version = songListStore((state) => state.version);
  const { hits, elapsed } = useSearch(deferred, version);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "k") return;
      event.preventDefault();
      field.current?.focus();
      field.current?.select();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // A failed add reaches the console's handler of unhandled failures, which logs it.
  const queue = useAddQueue();
  const choose = (id: number) => void queue.add(`song:${id}`, () => serviceStore.getState().addSong(id));
  const onKeyDown = (event: ReactKeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      if (hits.length > 0) choose(hits[0].id);
    } else if (event.key === "Escape") {
      // Escape here only clears the field; the console's handler would clear the live picture.
      event.stopPropagation();
      setText("");
    }
  };

  return (
    <section aria-label="Búsqueda rápida de canciones" className="flex max-h-[55%] min-h-0 flex-col gap-1.5">
      <div className="relative">
        <label htmlFor="quick-song-search" className="sr-only">
          Buscar canciones
        </label>
        <svg
          viewBox="0 0 20 20"
          width={14}
          height={14}
          fill="none"
          stroke="currentColor"
          strokeWidth={1.6}
          aria-hidden="true"
          className="pointer-events-none absolute left-2.5 top-1/2 -translate-y-1/2 text-zinc-500"
        >
          <circle cx="8.5" cy="8.5" r="5.5" />
          <path d="m13 13 4 4" strokeLinecap="round" />
        </svg>
        <input
          id="quick-song-search"
          ref={field}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
          placeholder="Buscar título, autor o letra…"
          autoComplete="off"
          className="w-full rounded-lg border border-white/10 bg-white/[0.03] py-2 pl-8 pr-16 text-[13px] text-zinc-100 outline-none placeholder:text-zinc-600 focus:border-orl-gold/50"
        />
        <span className="pointer-events-none absolute right-2 top-1/2 -translate-y-1/2">
          <KeyCap>Ctrl K</KeyCap>
        </span>
      </div>
      {elapsed !== null && (
        <p className="font-mono text-[10px] text-zinc-500">
          {hits.length} resultados · {elapsed.toFixed(1)} ms
        </p>
      )}
      {hits.length > 0 && (
        <ul aria-label="Resultados" className="min-h-0 space-y-0.5 overflow-y-auto">
          {hits.map((hit) => (
            <li key={hit.id} className="group relative">
              <button type="button" disabled={queue.pending(`song:${hit.id}`)} onClick={(event) => isRepeatClick(event) || choose(hit.id)} className="w-full rounded-md px-2 py-1.5 text-left hover:bg-white/[0.04]">
                <p className="truncate pr-6 text-[13px] font-semibold text-zinc-100 group-hover:text-orl-gold">{hit.title}</p>
                {hit.author && <p className="truncate text-[11px] text-zinc-500">{hit.author}</p>}
                <SnippetText text={hit.snippet} />
              </button>
              <button
                type="button"
                title="Editar"
                aria-label={`Editar ${hit.title}`}
                onClick={() => navStore.getState().editSong(hit.id)}
                className="absolute right-1 top-1 hidden rounded px-1 text-xs text-zinc-400 hover:text-orl-gold group-hover:block"
              >
                ✎
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
