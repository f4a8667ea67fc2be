// The songs view: the library list on the left, the editor (or an empty panel) on the right.
import { useCallback, useEffect, useRef, useState } from "react";
import { navStore, setLeaveGuard } from "../../console/navStore";
import { songListStore } from "../../console/songListStore";
import { confirmDialog } from "../../console/nativeDialogs";
import { SongEditor } from "./SongEditor";
import { SongImportDialog } from "./SongImportDialog";
import { SongList } from "./SongList";
import type { Status } from "./useSongEditor";

export const NOTICE_MS = 6000;

interface OpenEditor {
  id: number | null;
  nonce: number;
}

const discardChanges = () =>
  confirmDialog("Hay cambios sin guardar. ¿Descartarlos?", {
    title: "Cambios sin guardar",
    kind: "warning",
    okLabel: "Descartar",
    cancelLabel: "Seguir editando",
  });

export function SongsScreen() {
  const [editor, setEditor] = useState<OpenEditor | null>(null);
  const [importing, setImporting] = useState(false);
  const [notice, setNotice] = useState<Status | null>(null);
  const nonce = useRef(0);
  const dirty = useRef(false);
  const intent = navStore((state) => state.songsIntent);

  // True when nothing is unsaved or the operator chose to discard it.
  const mayDiscard = useCallback(async () => !dirty.current || (await discardChanges()), []);

  const open = useCallback(
    async (id: number | null) => {
      if (!(await mayDiscard())) return;
      dirty.current = false;
      nonce.current += 1;
      setEditor({ id, nonce: nonce.current });
    },
    [mayDiscard],
  );
  const close = useCallback(async () => {
    if (!(await mayDiscard())) return;
    dirty.current = false;
    setEditor(null);
  }, [mayDiscard]);

  useEffect(() => setLeaveGuard(mayDiscard), [mayDiscard]);

  useEffect(() => {
    if (!intent) return;
    navStore.getState().consumeSongsIntent();
    if (intent.kind === "import") setImporting(true);
    else void open(intent.id);
  }, [intent, open]);

  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  const onSaved = useCallback((id: number) => setEditor((current) => (current ? { ...current, id } : current)), []);
  const onDeleted = useCallback(() => {
    dirty.current = false;
    setEditor(null);
  }, []);
  const onDirtyChange = useCallback((unsaved: boolean) => {
    dirty.current = unsaved;
  }, []);
  const onSelect = useCallback((id: number) => void open(id), [open]);

  return (
    <div className="flex h-full min-h-0">
      <div className="w-[300px] shrink-0 border-r border-white/10 xl:w-[360px]">
        <SongList
          selectedId={editor?.id ?? null}
          onSelect={onSelect}
          onNew={() => void open(null)}
          onImport={() => setImporting(true)}
          onNotice={setNotice}
        />
      </div>
      <div className="grid-pattern relative min-h-0 min-w-0 flex-1">
        {editor ? (
          <SongEditor
            key={editor.nonce}
            id={editor.id}
            onSaved={onSaved}
            onDeleted={onDeleted}
            onOpenSong={onSelect}
            onDirtyChange={onDirtyChange}
            onClose={() => void close()}
          />
        ) : (
          <div className="grid h-full place-items-center p-8 text-center">
            <div className="max-w-sm space-y-2">
              <h2 className="text-base font-bold text-zinc-100">Biblioteca de canciones</h2>
              <p className="text-sm text-zinc-500">
                Elige una canción para editarla, crea una nueva o impórtala desde OpenLP, EasyWorship u OpenLyrics.
              </p>
            </div>
          </div>
        )}
        {notice && (
          <p
            role="status"
            className={`absolute bottom-4 left-1/2 -translate-x-1/2 rounded-lg border border-white/10 bg-orl-ink px-4 py-2 text-xs shadow-lg ${
              notice.tone === "ok" ? "text-tally-preview" : "text-red-400"
            }`}
          >
            {notice.text}
          </p>
        )}
      </div>
      {importing && (
        <SongImportDialog onClose={() => setImporting(false)} onImported={() => void songListStore.getState().refresh()} />
      )}
    </div>
  );
}
