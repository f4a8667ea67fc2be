// The editor panel of the songs screen: the song's fields, its lyrics with live sections, the
// slide preview, the projection order and the actions on the song.
import { useEffect, useState } from "react";
import { useSongsInService, serviceStore } from "../../console/serviceStore";
import { songApi } from "../../console/songApi";
import { songListStore } from "../../console/songListStore";
import { dangerButtonClass, inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { confirmDialog } from "../../console/nativeDialogs";
import { useAddQueue } from "../../console/useAddQueue";
import { SlidePreviewStrip } from "../live/SlidePreviewStrip";
import { exportSong } from "./songExport";
import { bpmDigits, previewSlides } from "./songForm";
import { useSongEditor, type Status } from "./useSongEditor";
import { VerseOrderEditor } from "./VerseOrderEditor";

interface Props {
  id: number | null;
  onSaved(id: number): void;
  onDeleted(): void;
  onOpenSong(id: number): void;
  onDirtyChange(unsaved: boolean): void;
  onClose(): void;
}

const LYRICS_PLACEHOLDER = [
  "[Estrofa 1]",
  "Primera línea de la estrofa",
  "Segunda línea de la estrofa",
  "---",
  "Otra diapositiva de la misma estrofa",
  "",
  "[Coro]",
  "Línea del coro…",
  "",
  "Usa [Estrofa 1], [Coro], [Pre-Coro], [Puente], [Intro] o [Final].",
  "Una línea con --- parte la sección en otra diapositiva.",
].join("\n");

export function StatusLine({ status }: { status: Status | null }) {
  if (!status) return null;
  return <span className={`truncate text-xs ${status.tone === "ok" ? "text-tally-preview" : "text-red-400"}`}>{status.text}</span>;
}

export function SongEditor({ id, onSaved, onDeleted, onOpenSong, onDirtyChange, onClose }: Props) {
  const editor = useSongEditor(id, onSaved);
  const { form, update, loading, status, setStatus, sections, duplicates, dirty, canSave, save } = editor;
  const tags = songListStore((state) => state.tags);
  const inService = useSongsInService().has(id ?? -1);
  const [previewIndex, setPreviewIndex] = useState(0);
  const titleInput = (element: HTMLInputElement | null) => {
    if (element && id === null && !element.dataset.focused) {
      element.dataset.focused = "1";
      element.focus();
    }
  };

  useEffect(() => onDirtyChange(dirty), [dirty, onDirtyChange]);

  const run = async (work: () => Promise<void>) => {
    try {
      await work();
    } catch (error) {
      setStatus({ tone: "error", text: errorMessage(error) });
    }
  };
  const queue = useAddQueue();
  const duplicate = () =>
    run(async () => {
      const copy = await songApi.duplicate(id!);
      await songListStore.getState().refresh();
      onOpenSong(copy);
    });
  const remove = async () => {
    const title = form.title;
    const confirmed = await confirmDialog(`¿Eliminar «${title}» de la biblioteca? No se puede deshacer.`, {
      title: "Eliminar canción",
      kind: "warning",
      okLabel: "Eliminar",
      cancelLabel: "Cancelar",
    });
    if (!confirmed) return;
    await run(async () => {
      await songApi.remove(id!);
      await songListStore.getState().refresh();
      onDeleted();
    });
  };
  const addToService = () =>
    run(async () => {
      await serviceStore.getState().addSong(id!);
      setStatus({ tone: "ok", text: "Agregada al servicio" });
    });
  const exportOne = async () => {
    const outcome = await exportSong(id!);
    if (outcome) setStatus(outcome);
  };

  const heading = id === null ? "Nueva canción" : form.title.trim() || "Editar canción";
  const saved = id !== null;
  const field = (name: "altTitle" | "authors" | "ccli" | "key" | "copyright", placeholder: string) => (
    <input
      className={inputClass}
      placeholder={placeholder}
      aria-label={placeholder}
      value={form[name]}
      onChange={(event) => update({ [name]: event.target.value })}
    />
  );

  return (
    <section aria-label="Editor de canción" className="flex h-full min-h-0 flex-col">
      <header className="flex flex-wrap items-center gap-2 border-b border-white/10 bg-orl-ink/80 px-5 py-3">
        <h2 className="min-w-0 truncate text-sm font-bold text-zinc-100">
          {heading}
          {dirty && <span className="ml-2 text-xs font-normal text-orl-gold">• sin guardar</span>}
        </h2>
        <StatusLine status={status} />
        <div className="ml-auto flex flex-wrap items-center gap-2">
          <button
            type="button"
            className={secondaryButtonClass}
            disabled={!saved || dirty || inService || queue.pending("service")}
            title={dirty ? "Guarda los cambios primero" : undefined}
            onClick={queue.press("service", addToService)}
          >
            {inService ? "✓ En el servicio" : "Agregar al servicio"}
          </button>
          <button type="button" className={secondaryButtonClass} disabled={!saved || queue.pending("duplicate")} onClick={queue.press("duplicate", duplicate)}>
            Duplicar
          </button>
          <button type="button" className={secondaryButtonClass} disabled={!saved} onClick={exportOne}>
            Exportar
          </button>
          {saved && (
            <button type="button" className={dangerButtonClass} onClick={remove}>
              Eliminar
            </button>
          )}
          <button type="button" className={primaryButtonClass} disabled={!canSave} title="Guardar (⌘/Ctrl S)" onClick={() => void save()}>
            Guardar
          </button>
          <button type="button" aria-label="Cerrar editor" className="px-1 text-zinc-500 hover:text-zinc-200" onClick={onClose}>
            ✕
          </button>
        </div>
      </header>
      <div className="grid min-h-0 flex-1 grid-cols-1 gap-5 overflow-y-auto p-5 xl:grid-cols-2">
        <div className="space-y-3">
          {duplicates.length > 0 && (
            <div role="status" className="rounded-lg border border-amber-500/30 bg-amber-500/10 px-3 py-2 text-xs text-amber-300">
              Posible duplicado:{" "}
              {duplicates.map((candidate, index) => (
                <span key={candidate.id}>
                  {index > 0 && ", "}
                  <button type="button" className="underline" onClick={() => onOpenSong(candidate.id)}>
                    {candidate.title}
                  </button>{" "}
                  ({candidate.reason === "same_lyrics" ? "misma letra" : "mismo título"})
                </span>
              ))}
            </div>
          )}
          <input
            ref={titleInput}
            className={inputClass}
            placeholder="Título *"
            aria-label="Título *"
            value={form.title}
            disabled={loading}
            onChange={(event) => update({ title: event.target.value })}
          />
          {field("altTitle", "Título alterno")}
          {field("authors", "Autor(es), separados por coma")}
          <div className="grid grid-cols-3 gap-2">
            {field("ccli", "CCLI")}
            {field("key", "Tono (G, Bb…)")}
            <input
              className={inputClass}
              placeholder="BPM"
              aria-label="BPM"
              inputMode="numeric"
              value={form.bpm}
              onChange={(event) => update({ bpm: bpmDigits(event.target.value) })}
            />
          </div>
          {field("copyright", "Copyright")}
          <input
            className={inputClass}
            placeholder="Etiquetas, separadas por coma (alabanza, himno…)"
            aria-label="Etiquetas"
            list="song-tag-suggestions"
            value={form.tags}
            onChange={(event) => update({ tags: event.target.value })}
          />
          <datalist id="song-tag-suggestions">
            {tags.map((entry) => (
              <option key={entry.tag} value={entry.tag} />
            ))}
          </datalist>
          <textarea
            aria-label="Letra"
            spellCheck={false}
            className={`${inputClass} h-64 resize-y font-mono`}
            placeholder={LYRICS_PLACEHOLDER}
            value={form.lyrics}
            disabled={loading}
            onChange={(event) => update({ lyrics: event.target.value })}
          />
          <textarea
            aria-label="Notas (no se proyectan)"
            className={`${inputClass} h-16 resize-y`}
            placeholder="Notas (no se proyectan)"
            value={form.notes}
            onChange={(event) => update({ notes: event.target.value })}
          />
        </div>
        <div className="space-y-4">
          <SlidePreviewStrip slides={previewSlides(sections, form.verseOrder)} index={previewIndex} onIndex={setPreviewIndex} />
          <h3 className="text-xs font-bold uppercase tracking-wide text-zinc-400">Orden de proyección</h3>
          <VerseOrderEditor blocks={sections} order={form.verseOrder} onChange={(verseOrder) => update({ verseOrder })} />
        </div>
      </div>
    </section>
  );
}
