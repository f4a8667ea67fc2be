// The song editor's state and actions: loading, the debounced section reading and duplicate
// check, and saving with its guard against a second save while one is pending.
import { useCallback, useEffect, useRef, useState } from "react";
import { songApi, type DuplicateCandidate, type LyricBlock } from "../../console/songApi";
import { songListStore } from "../../console/songListStore";
import { errorMessage } from "../../windows/ipc";
import { emptyForm, formFromSong, formToInput, sameForm, type SongForm } from "./songForm";

export const PARSE_DELAY_MS = 150;
export const DUPLICATE_DELAY_MS = 400;

export interface Status {
  tone: "ok" | "error";
  text: string;
}

// Runs `work` `delayMs` after the last change of `deps`; the work is told whether its input is
// still current when its answer arrives.
function useDebounced(work: (current: () => boolean) => void, delayMs: number, deps: unknown[]): void {
  const latest = useRef(work);
  latest.current = work;
  useEffect(() => {
    let live = true;
    const timer = setTimeout(() => latest.current(() => live), delayMs);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, deps);
}

export function useSongEditor(id: number | null, onSaved: (id: number) => void) {
  const [form, setForm] = useState<SongForm>(emptyForm);
  const [baseline, setBaseline] = useState<SongForm>(emptyForm);
  const [loading, setLoading] = useState(id !== null);
  const [status, setStatus] = useState<Status | null>(null);
  const [sections, setSections] = useState<LyricBlock[]>([]);
  const [duplicates, setDuplicates] = useState<DuplicateCandidate[]>([]);
  const formRef = useRef(form);
  formRef.current = form;
  const baselineRef = useRef(baseline);
  baselineRef.current = baseline;
  const saving = useRef(false);
  const firstLoad = useRef(true);

  useEffect(() => {
    const initial = firstLoad.current;
    firstLoad.current = false;
    if (id === null) return;
    let live = true;
    songApi.getEditable(id).then(
      (song) => {
        if (!live) return;
        const stored = formFromSong(song);
        // After a first save the stored version replaces the form, unless the operator typed
        // while the save ran: those edits stay, as unsaved changes over the stored version.
        if (initial || sameForm(formRef.current, baselineRef.current)) setForm(stored);
        setBaseline(stored);
        setLoading(false);
      },
      (error: unknown) => {
        if (!live) return;
        setStatus({ tone: "error", text: errorMessage(error) });
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [id]);
  useDebounced(
    (current) => {
      songApi.parseLyrics(form.lyrics).then(
        (blocks) => current() && setSections(blocks),
        () => {},
      );
    },
    PARSE_DELAY_MS,
    [form.lyrics],
  );

  useDebounced(
    (current) => {
      if (form.title.trim() === "" && form.lyrics.trim() === "") {
        setDuplicates([]);
        return;
      }
      songApi.findDuplicates(form.title, form.lyrics, id).then(
        (found) => current() && setDuplicates(found),
        () => {},
      );
    },
    DUPLICATE_DELAY_MS,
    [form.title, form.lyrics, id],
  );

  const dirty = !sameForm(form, baseline);
  const canSave = !loading && dirty && form.title.trim() !== "" && sections.length > 0;
  const canSaveRef = useRef(canSave);
  canSaveRef.current = canSave;

  const save = useCallback(async () => {
    // A pending save blocks another: for a new song a second one would create a second song.
    if (!canSaveRef.current || saving.current) return;
    saving.current = true;
    const sent = formRef.current;
    setStatus(null);
    try {
      const savedId = await songApi.save(id, formToInput(sent));
      setBaseline(sent);
      baselineRef.current = sent;
      await songListStore.getState().refresh();
      setStatus({ tone: "ok", text: "Guardada" });
      onSaved(savedId);
    } catch (error) {
      setStatus({ tone: "error", text: errorMessage(error) });
    } finally {
      saving.current = false;
    }
  }, [id, onSaved]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "s") return;
      event.preventDefault();
      void save();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [save]);

  const update = useCallback((change: Partial<SongForm>) => setForm((current) => ({ ...current, ...change })), []);

  return { form, update, loading, status, setStatus, sections, duplicates, dirty, canSave, save };
}
