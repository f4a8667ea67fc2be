// The chosen passage cut into slides, previewed as on the output, and added to the open service.
import { useEffect, useRef, useState } from "react";
import { bibleApi, type ScripturePassage } from "../../console/bibleApi";
import { bibleStore, type BibleSelection } from "../../console/bibleStore";
import type { Slide } from "../../console/itemResolver";
import type { SliceMode } from "../../console/serviceItems";
import { serviceStore } from "../../console/serviceStore";
import { isRepeatClick, useAddQueue } from "../../console/useAddQueue";
import { primaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { SlidePreviewStrip } from "../live/SlidePreviewStrip";
import { selectClass } from "../services/selectStyle";

export const PASSAGE_BUILD_DELAY_MS = 120;
export const PASSAGE_STATUS_MS = 4000;
const DEFAULT_COUNT = 2;
const DEFAULT_MAX_CHARS = 220;

// Builds the passage 120 ms after the last change of its inputs; only the newest inputs' reply counts.
function usePassage(selection: BibleSelection | null, translation: string | null, secondary: string | null, mode: SliceMode) {
  const [passage, setPassage] = useState<ScripturePassage | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [index, setIndex] = useState(0);
  const latest = useRef(0);
  useEffect(() => {
    const ticket = ++latest.current;
    if (!selection || translation === null) {
      setPassage(null);
      setError(null);
      return;
    }
    const request = { translation, secondary, book: selection.book, segments: selection.segments, mode };
    const timer = setTimeout(() => {
      bibleApi.buildScripture(request).then(
        (built) => {
          if (ticket !== latest.current) return;
          setPassage(built);
          setError(null);
          setIndex(0);
        },
        (failure: unknown) => {
          if (ticket !== latest.current) return;
          setPassage(null);
          setError(errorMessage(failure));
        },
      );
    }, PASSAGE_BUILD_DELAY_MS);
    return () => clearTimeout(timer);
  }, [selection, translation, secondary, mode]);
  return { passage, error, index, setIndex };
}

function useStatus(): [string | null, (text: string) => void] {
  const [status, setStatus] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const show = (text: string) => {
    if (timer.current) clearTimeout(timer.current);
    setStatus(text);
    timer.current = setTimeout(() => setStatus(null), PASSAGE_STATUS_MS);
  };
  return [status, show];
}

function SliceControls({ mode }: { mode: SliceMode }) {
  const setMode = bibleStore.getState().setMode;
  const byVerses = mode.kind === "verses";
  return (
    <fieldset className="space-y-2 rounded-lg border border-white/10 p-3 text-xs text-zinc-300">
      <legend className="px-1 text-[11px] font-semibold text-zinc-400">Dividir en diapositivas</legend>
      <div className="flex items-center gap-2">
        <label className="flex items-center gap-1.5 whitespace-nowrap">
          <input type="radio" name="slice-mode" checked={byVerses} onChange={() => setMode({ kind: "verses", count: DEFAULT_COUNT })} />
          Por versículos
        </label>
        <select
          aria-label="Versículos por diapositiva"
          className={selectClass.replace("w-full", "w-20")}
          disabled={!byVerses}
          value={byVerses ? mode.count : DEFAULT_COUNT}
          onChange={(event) => setMode({ kind: "verses", count: Number(event.target.value) })}
        >
          {[1, 2, 3, 4, 5, 6].map((count) => (
            <option key={count} value={count}>
              {count}
            </option>
          ))}
        </select>
        <span>por diapositiva</span>
      </div>
      <div className="flex items-center gap-2">
        <label className="flex items-center gap-1.5 whitespace-nowrap">
          <input type="radio" name="slice-mode" checked={!byVerses} onChange={() => setMode({ kind: "length", maxChars: DEFAULT_MAX_CHARS })} />
          Por longitud
        </label>
        <input
          type="range"
          aria-label="Máximo de caracteres por diapositiva"
          min={80}
          max={500}
          step={20}
          disabled={byVerses}
          value={byVerses ? DEFAULT_MAX_CHARS : mode.maxChars}
          onChange={(event) => setMode({ kind: "length", maxChars: Number(event.target.value) })}
        />
        {!byVerses && <span>{mode.maxChars} caracteres</span>}
      </div>
    </fieldset>
  );
}

function NoPassage() {
  const mono = (text: string) => <code className="font-mono text-zinc-300">{text}</code>;
  return (
    <div className="grid h-full place-items-center p-8 text-center">
      <div className="max-w-sm">
        <h2 className="text-base font-bold text-zinc-100">Elige un pasaje</h2>
        <p className="mt-2 text-xs text-zinc-500">
          Escribe una referencia como {mono("Jn 3:16")}, {mono("1 Co 13:4-7")} o {mono("Sal 23")}, busca por palabras, o navega por libro y capítulo.
        </p>
      </div>
    </div>
  );
}

export function PassagePanel() {
  const selection = bibleStore((state) => state.selection);
  const translation = bibleStore((state) => state.translation);
  const secondary = bibleStore((state) => state.secondary);
  const mode = bibleStore((state) => state.mode);
  const { passage, error, index, setIndex } = usePassage(selection, translation, secondary, mode);
  const [status, showStatus] = useStatus();
  const queue = useAddQueue();

  if (!selection) return <NoPassage />;

  const payload = () => {
    const state = bibleStore.getState();
    if (!state.selection || state.translation === null) return null;
    return { kind: "scripture" as const, translation: state.translation, secondary: state.secondary, book: state.selection.book, segments: state.selection.segments, mode: state.mode };
  };
  // A passage on its way to the service is not sent again: a double click adds it once.
  const add = () => {
    const item = payload();
    if (!passage || !item) return;
    const built = passage;
    queue.add(JSON.stringify(item), () => serviceStore.getState().addItem(item)).then(
      (uid) => {
        if (uid !== undefined) showStatus(`«${built.title}» agregado al servicio (${built.slides.length} diap.)`);
      },
      (failure: unknown) => showStatus(errorMessage(failure)),
    );
  };
  const pendingItem = payload();
  const adding = pendingItem !== null && queue.pending(JSON.stringify(pendingItem));
  const slides: Slide[] = (passage?.slides ?? []).map((slide, at) => ({
    id: `bible-preview-${at}`,
    kind: "scripture",
    label: slide.label,
    lines: slide.lines,
    reference: slide.reference,
  }));

  return (
    <section aria-label="Pasaje" className="flex h-full min-h-0 flex-col">
      <header className="flex items-start gap-3 border-b border-white/10 p-4">
        <div className="min-w-0 flex-1">
          <h2 className="truncate text-base font-bold text-zinc-100">{passage?.title ?? "…"}</h2>
          <p className="truncate text-xs text-zinc-500">{passage ? `${passage.subtitle} · ${passage.slides.length} diapositivas` : ""}</p>
          <p role="status" className="text-xs text-tally-preview">
            {status}
          </p>
        </div>
        <button type="button" className={primaryButtonClass} disabled={!passage || adding} onClick={(event) => isRepeatClick(event) || add()}>
          Agregar al servicio
        </button>
      </header>
      <div className="min-h-0 flex-1 space-y-4 overflow-y-auto p-4">
        <SliceControls mode={mode} />
        {secondary !== null && (
          <p className="text-xs text-zinc-400">
            Versión paralela: <span className="font-semibold text-orl-gold">{secondary}</span> se muestra bajo cada versículo.
          </p>
        )}
        {error !== null ? (
          <p role="alert" className="text-sm text-red-400">
            {error}
          </p>
        ) : (
          slides.length > 0 && (
            <div className="max-w-3xl">
              <SlidePreviewStrip slides={slides} index={index} onIndex={setIndex} />
            </div>
          )
        )}
      </div>
    </section>
  );
}
