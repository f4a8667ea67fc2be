// "Agregar pasaje o lectura bíblica": choose a passage of an installed translation, see it cut into
// slides and add it to the open service. A small chooser until the Bibles screen takes its place.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { bibleApi, type ScripturePassage, type ScriptureRequest } from "../../console/bibleApi";
import { bibleStore } from "../../console/bibleStore";
import { ModalFrame } from "../../console/ModalFrame";
import { serviceStore } from "../../console/serviceStore";
import { inputClass, primaryButtonClass } from "../../console/styles";
import { selectClass } from "./selectStyle";
import { errorMessage } from "../../windows/ipc";
import { bookNames } from "./bookNames";
import { useAddQueue } from "./useAddQueue";

export const PASSAGE_BUILD_DELAY_MS = 120;
export const PASSAGE_STATUS_MS = 4000;

export interface PassageChoice {
  translation: string;
  book: number;
  chapter: string;
  from: string;
  to: string;
  count: number;
}

const wholeNumber = (text: string) => (/^\d+$/.test(text.trim()) && Number(text) > 0 ? Number(text) : null);

// The request for the chosen passage, or null while the choice is incomplete. No verses means
// the whole chapter; a first verse alone means that verse.
export function passageRequest(choice: PassageChoice): ScriptureRequest | null {
  const chapter = wholeNumber(choice.chapter);
  if (choice.translation === "" || chapter === null) return null;
  const from = wholeNumber(choice.from);
  const to = wholeNumber(choice.to) ?? from;
  if (choice.from.trim() !== "" && from === null) return null;
  if (from !== null && to !== null && to < from) return null;
  return {
    translation: choice.translation,
    secondary: null,
    book: choice.book,
    segments: [{ chapter, verse: from, endChapter: chapter, endVerse: from === null ? null : to }],
    mode: { kind: "verses", count: choice.count },
  };
}

// Builds the preview 120 ms after the last change of the request (given as its JSON text, so an
// equal request builds nothing new); only the newest request's answer counts.
function usePassage(key: string) {
  const [passage, setPassage] = useState<ScripturePassage | null>(null);
  const [builtFor, setBuiltFor] = useState("");
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);
  useEffect(() => {
    const ticket = ++latest.current;
    const request = key === "" ? null : (JSON.parse(key) as ScriptureRequest);
    if (!request) {
      setPassage(null);
      setError(null);
      return;
    }
    const timer = setTimeout(() => {
      bibleApi.buildScripture(request).then(
        (built) => ticket === latest.current && (setPassage(built), setBuiltFor(key), setError(null)),
        (failure: unknown) => ticket === latest.current && (setPassage(null), setError(errorMessage(failure))),
      );
    }, PASSAGE_BUILD_DELAY_MS);
    return () => clearTimeout(timer);
  }, [key]);
  return { passage, error, current: passage !== null && builtFor === key };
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

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="block space-y-1">
      <span className="text-[11px] font-semibold text-zinc-400">{label}</span>
      {children}
    </label>
  );
}

function NoBibles() {
  return (
    <div className="mx-auto max-w-md pt-24 text-center">
      <h3 className="text-lg font-bold text-zinc-100">Aún no hay biblias</h3>
      <p className="mt-2 text-sm text-zinc-500">
        Orlenta no incluye textos con derechos de autor. Importa tu propia Biblia (OSIS, Zefania, USFX, OpenSong u OpenLP) para empezar.
      </p>
    </div>
  );
}

function ChoiceFields({ choice, onChange }: { choice: PassageChoice; onChange(choice: PassageChoice): void }) {
  const translations = bibleStore((state) => state.translations);
  const set = <K extends keyof PassageChoice>(key: K, value: PassageChoice[K]) => onChange({ ...choice, [key]: value });
  return (
    <div className="space-y-3">
      <Field label="Traducción">
        <select className={selectClass} value={choice.translation} onChange={(e) => set("translation", e.target.value)}>
          {translations.map((row) => (
            <option key={row.code} value={row.code}>
              {row.code} — {row.name}
            </option>
          ))}
        </select>
      </Field>
      <Field label="Libro">
        <select className={selectClass} value={choice.book} onChange={(e) => set("book", Number(e.target.value))}>
          {bookNames.map((name, index) => (
            <option key={name} value={index + 1}>
              {name}
            </option>
          ))}
        </select>
      </Field>
      <div className="grid grid-cols-3 gap-2">
        <Field label="Capítulo">
          <input className={inputClass} inputMode="numeric" value={choice.chapter} onChange={(e) => set("chapter", e.target.value)} />
        </Field>
        <Field label="Desde el versículo">
          <input className={inputClass} inputMode="numeric" value={choice.from} onChange={(e) => set("from", e.target.value)} />
        </Field>
        <Field label="Hasta el versículo">
          <input className={inputClass} inputMode="numeric" value={choice.to} onChange={(e) => set("to", e.target.value)} />
        </Field>
      </div>
      <Field label="Versículos por diapositiva">
        <select className={selectClass} value={choice.count} onChange={(e) => set("count", Number(e.target.value))}>
          {[1, 2, 3, 4, 5, 6].map((count) => (
            <option key={count} value={count}>
              {count}
            </option>
          ))}
        </select>
      </Field>
    </div>
  );
}

function PassageChooser() {
  const translations = bibleStore((state) => state.translations);
  const [choice, setChoice] = useState<PassageChoice>({ translation: translations[0]?.code ?? "", book: 43, chapter: "", from: "", to: "", count: 2 });
  const request = passageRequest(choice);
  const key = request ? JSON.stringify(request) : "";
  const { passage, error, current } = usePassage(key);
  const [status, showStatus] = useStatus();
  const queue = useAddQueue();
  // What was added last: the same passage is not added again until the choice changes.
  const [added, setAdded] = useState<string | null>(null);
  const add = () => {
    if (!request || !passage || !current) return;
    const built = passage;
    queue
      .add(key, () => serviceStore.getState().addItem({ kind: "scripture", ...request }))
      .then((uid) => {
        if (uid === undefined) return;
        setAdded(key);
        showStatus(`«${built.title}» agregado al servicio (${built.slides.length} diap.)`);
      })
      .catch((failure: unknown) => showStatus(errorMessage(failure)));
  };
  return (
    <div className="flex h-full min-h-0">
      <aside className="w-80 shrink-0 overflow-y-auto border-r border-white/10 p-5">
        <ChoiceFields choice={choice} onChange={setChoice} />
      </aside>
      <section aria-label="Pasaje" className="flex min-w-0 flex-1 flex-col p-5">
        <div className="flex items-start gap-3">
          <div className="min-w-0 flex-1">
            <p className="truncate text-base font-bold text-zinc-100">{request ? (passage?.title ?? "…") : "Elige un pasaje"}</p>
            <p className="truncate text-xs text-zinc-500">{passage ? `${passage.subtitle} · ${passage.slides.length} diapositivas` : ""}</p>
            <p role="status" className="text-xs text-tally-preview">
              {status}
            </p>
          </div>
          <button type="button" className={primaryButtonClass} disabled={!current || !request || queue.pending(key) || added === key} onClick={add}>
            Agregar al servicio
          </button>
        </div>
        {error ? (
          <p role="alert" className="mt-4 text-sm text-red-400">
            {error}
          </p>
        ) : (
          <ol className="mt-4 min-h-0 flex-1 space-y-2 overflow-y-auto">
            {passage?.slides.map((slide, index) => (
              <li key={index} className="rounded-lg border border-white/5 bg-white/[0.02] px-3 py-2">
                <p className="text-[10px] font-semibold uppercase tracking-wide text-amber-300">{slide.label}</p>
                {slide.lines.map((line, at) => (
                  <p key={at} className="text-sm text-zinc-200">
                    {line}
                  </p>
                ))}
                <p className="text-[11px] text-zinc-500">{slide.reference}</p>
              </li>
            ))}
          </ol>
        )}
      </section>
    </div>
  );
}

export function AddPassageDialog({ onClose }: { onClose(): void }) {
  const translations = bibleStore((state) => state.translations);
  useEffect(() => {
    bibleStore.getState().loadTranslations().catch(() => {});
  }, []);
  return (
    <ModalFrame title="Agregar pasaje o lectura bíblica" onClose={onClose} full>
      {translations.length === 0 ? <NoBibles /> : <PassageChooser />}
    </ModalFrame>
  );
}
