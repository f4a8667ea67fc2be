import { useCallback, useEffect, useRef, useState } from "react";
import {
  IMAGE_EXTENSIONS,
  VIDEO_EXTENSIONS,
  fileUrl,
  mediaApi,
  mediaRowsStore,
  thumbnailUrl,
  type ImportProgress,
  type MediaFolder,
  type MediaQuery,
  type MediaRecord,
  type MediaTagCount,
} from "../../console/mediaApi";
import { inputClass, primaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { choosePaths, confirmDialog } from "../../console/nativeDialogs";
import { MediaDetailPanel, type MediaNotice } from "./MediaDetailPanel";
import { importNotice } from "./mediaText";

type Scope = { kind: "all" } | { kind: "unfiled" } | { kind: "folder"; id: number };
type KindFilter = "all" | "image" | "video";

const LOAD_DELAY_MS = 120;
const NOTICE_MS = 8000;
const HINT = "Importa imágenes (png, jpg, webp, gif, bmp) y videos (mp4, webm, mov, m4v). Se copian a Orlenta, así que puedes borrar los originales.";

interface Listing {
  rows: MediaRecord[];
  folders: MediaFolder[];
  tags: MediaTagCount[];
}

function buildQuery(scope: Scope, tag: string | null, kind: KindFilter, text: string): MediaQuery {
  const trimmed = text.trim();
  const query: MediaQuery = { text: trimmed === "" ? null : trimmed, tag, kind: kind === "all" ? null : kind };
  if (scope.kind === "unfiled") query.unfiled = true;
  if (scope.kind === "folder") query.folderId = scope.id;
  return query;
}

function useNotice() {
  const [notice, setNotice] = useState<MediaNotice | null>(null);
  useEffect(() => {
    if (!notice) return;
    const timer = window.setTimeout(() => setNotice(null), NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [notice]);
  return [notice, setNotice] as const;
}

function scopeButtonClass(active: boolean): string {
  return `flex w-full items-center justify-between rounded-lg px-2.5 py-1.5 text-left text-xs transition ${
    active ? "bg-orl-gold/10 font-semibold text-orl-gold" : "text-zinc-400 hover:bg-white/[0.04]"
  }`;
}

export function MediaScreen() {
  const [scope, setScope] = useState<Scope>({ kind: "all" });
  const [tag, setTag] = useState<string | null>(null);
  const [kind, setKind] = useState<KindFilter>("all");
  const [text, setText] = useState("");
  const [listing, setListing] = useState<Listing>({ rows: [], folders: [], tags: [] });
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [notice, setNotice] = useNotice();
  const [progress, setProgress] = useState<ImportProgress | null>(null);
  const [newFolder, setNewFolder] = useState<string | null>(null);
  const creating = useRef(false);

  const query = buildQuery(scope, tag, kind, text);
  const queryKey = JSON.stringify(query);
  const latestQuery = useRef(query);
  latestQuery.current = query;

  const load = useCallback(async (query?: MediaQuery) => {
    try {
      const [rows, folders, tags] = await Promise.all([mediaApi.list(query ?? latestQuery.current), mediaApi.folders(), mediaApi.tags()]);
      setListing({ rows, folders, tags });
    } catch (error) {
      setNotice({ tone: "error", text: errorMessage(error) });
    }
  }, [setNotice]);

  const reload = useCallback(async (query?: MediaQuery) => {
    await load(query);
    await mediaRowsStore.getState().refresh().catch(() => {});
  }, [load]);

  useEffect(() => {
    const timer = window.setTimeout(() => void load(), LOAD_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [queryKey, load]);

  const showError = (error: unknown) => setNotice({ tone: "error", text: errorMessage(error) });

  const importFiles = async () => {
    const paths = await choosePaths("media.import", {
      multiple: true,
      title: "Importar imágenes y videos",
      filters: [{ name: "Imágenes y video", extensions: [...IMAGE_EXTENSIONS, ...VIDEO_EXTENSIONS] }],
    });
    if (paths.length === 0) return;
    try {
      setProgress({ done: 0, total: paths.length });
      const report = await mediaApi.import(paths, scope.kind === "folder" ? scope.id : null, setProgress);
      setNotice(importNotice(report));
      await reload();
      if (report.added.length > 0) setSelectedId(report.added[0].id);
    } catch (error) {
      showError(error);
    } finally {
      setProgress(null);
    }
  };

  const createFolder = async () => {
    if (newFolder === null || creating.current) return;
    const name = newFolder.trim();
    if (name === "") return setNewFolder(null);
    creating.current = true;
    try {
      const folder = await mediaApi.createFolder(name);
      setNewFolder(null);
      await load();
      setScope({ kind: "folder", id: folder.id });
    } catch (error) {
      showError(error);
    } finally {
      creating.current = false;
    }
  };

  const renameFolder = async (folder: MediaFolder) => {
    const answer = window.prompt("Nuevo nombre de la carpeta", folder.name);
    const name = answer?.trim();
    if (!name || name === folder.name) return;
    try {
      await mediaApi.renameFolder(folder.id, name);
      await load();
    } catch (error) {
      showError(error);
    }
  };

  const deleteFolder = async (folder: MediaFolder) => {
    try {
      const question = `¿Eliminar la carpeta «${folder.name}»? Sus ${folder.count} medios no se borran: quedan sin carpeta.`;
      if (!(await confirmDialog(question, { kind: "warning", okLabel: "Eliminar", cancelLabel: "Cancelar" }))) return;
      await mediaApi.deleteFolder(folder.id);
      if (scope.kind === "folder" && scope.id === folder.id) {
        const all: Scope = { kind: "all" };
        setScope(all);
        await reload(buildQuery(all, tag, kind, text));
      } else {
        await reload();
      }
    } catch (error) {
      showError(error);
    }
  };

  const chooseTag = (chip: string) => setTag(tag !== null && tag.toLowerCase() === chip.toLowerCase() ? null : chip);
  const filtered = text.trim() !== "" || tag !== null || kind !== "all" || scope.kind !== "all";
  const selected = listing.rows.find((row) => row.id === selectedId) ?? null;

  return (
    <div className="grid h-full min-h-0 grid-cols-[190px_1fr_290px] xl:grid-cols-[230px_1fr_320px]">
      <aside className="flex min-h-0 flex-col gap-4 overflow-y-auto border-r border-white/10 bg-orl-bg p-3">
        <section>
          <h2 className="mb-1 px-1 text-[10px] font-bold uppercase tracking-wider text-zinc-500">Carpetas</h2>
          <button type="button" className={scopeButtonClass(scope.kind === "all")} onClick={() => setScope({ kind: "all" })}>
            Todos
          </button>
          <button type="button" className={scopeButtonClass(scope.kind === "unfiled")} onClick={() => setScope({ kind: "unfiled" })}>
            Sin carpeta
          </button>
          {listing.folders.map((folder) => (
            <div key={folder.id} className="group relative">
              <button
                type="button"
                className={scopeButtonClass(scope.kind === "folder" && scope.id === folder.id)}
                onClick={() => setScope({ kind: "folder", id: folder.id })}
              >
                <span className="truncate">{folder.name}</span>
                <span className="text-[10px] text-zinc-500 group-hover:invisible">{folder.count}</span>
              </button>
              <span className="absolute right-1 top-1 hidden gap-1 group-hover:flex">
                <button type="button" aria-label={`Renombrar ${folder.name}`} className="text-[11px] text-zinc-400 hover:text-orl-gold" onClick={() => renameFolder(folder)}>
                  ✎
                </button>
                <button type="button" aria-label={`Eliminar ${folder.name}`} className="text-[11px] text-zinc-400 hover:text-red-400" onClick={() => deleteFolder(folder)}>
                  ✕
                </button>
              </span>
            </div>
          ))}
          {newFolder === null ? (
            <button type="button" className="mt-1 px-2.5 text-xs text-zinc-500 hover:text-orl-gold" onClick={() => setNewFolder("")}>
              + Nueva carpeta
            </button>
          ) : (
            <input
              className={`${inputClass} mt-1`}
              placeholder="Nombre de la carpeta"
              aria-label="Nombre de la carpeta"
              autoFocus
              value={newFolder}
              onChange={(e) => setNewFolder(e.target.value)}
              onBlur={() => void createFolder()}
              onKeyDown={(e) => {
                if (e.key === "Enter") void createFolder();
                if (e.key === "Escape") {
                  e.stopPropagation();
                  setNewFolder(null);
                }
              }}
            />
          )}
        </section>
        {listing.tags.length > 0 && (
          <section>
            <h2 className="mb-1 px-1 text-[10px] font-bold uppercase tracking-wider text-zinc-500">Etiquetas</h2>
            <div className="flex flex-wrap gap-1">
              {listing.tags.map((chip) => {
                const pressed = tag !== null && tag.toLowerCase() === chip.tag.toLowerCase();
                return (
                  <button
                    key={chip.tag}
                    type="button"
                    aria-pressed={pressed}
                    className={`rounded-full border px-2 py-0.5 text-[11px] ${
                      pressed ? "border-orl-gold/60 text-orl-gold" : "border-white/10 text-zinc-400 hover:border-white/30"
                    }`}
                    onClick={() => chooseTag(chip.tag)}
                  >
                    {chip.tag} <span className="text-zinc-500">{chip.media}</span>
                  </button>
                );
              })}
            </div>
          </section>
        )}
      </aside>

      <div className="relative flex min-h-0 min-w-0 flex-col">
        <div className="flex items-center gap-2 border-b border-white/10 p-3">
          <input
            className={inputClass}
            placeholder="Buscar por nombre, etiqueta o carpeta…"
            aria-label="Buscar medios"
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
          <select aria-label="Tipo de medio" className={`${inputClass} w-auto`} value={kind} onChange={(e) => setKind(e.target.value as KindFilter)}>
            <option value="all">Imágenes y videos</option>
            <option value="image">Solo imágenes</option>
            <option value="video">Solo videos</option>
          </select>
          <span className="shrink-0 text-[11px] text-zinc-500">{listing.rows.length} medios</span>
          <button type="button" className={`${primaryButtonClass} shrink-0`} disabled={progress !== null} onClick={importFiles}>
            {progress ? `Importando ${progress.done}/${progress.total}…` : "Importar archivos…"}
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto p-3">
          {listing.rows.length === 0 ? (
            <div className="mt-16 text-center">
              <h3 className="text-sm font-bold text-zinc-300">{filtered ? "Sin resultados" : "Aún no hay medios"}</h3>
              <p className="mx-auto mt-1 max-w-md text-xs text-zinc-500">{HINT}</p>
            </div>
          ) : (
            <ul className="grid grid-cols-[repeat(auto-fill,minmax(150px,1fr))] gap-3">
              {listing.rows.map((row) => (
                <li key={row.id}>
                  <button
                    type="button"
                    aria-pressed={row.id === selectedId}
                    className={`w-full rounded-lg border p-1 text-left ${row.id === selectedId ? "border-orl-gold" : "border-white/10 hover:border-white/30"}`}
                    onClick={() => setSelectedId(row.id)}
                  >
                    <div className="relative aspect-video overflow-hidden rounded bg-black">
                      {row.kind === "video" ? (
                        <>
                          <video src={fileUrl(row)} muted preload="metadata" className="h-full w-full object-cover" />
                          <span className="absolute left-1 top-1 rounded bg-black/70 px-1 text-[9px] text-zinc-200">Video</span>
                        </>
                      ) : (
                        <img src={thumbnailUrl(row)} alt="" loading="lazy" className="h-full w-full object-cover" />
                      )}
                    </div>
                    <span className="mt-1 block truncate text-[11px] text-zinc-300">{row.name}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
        {notice && (
          <p
            role="status"
            className={`absolute bottom-3 left-1/2 -translate-x-1/2 rounded-lg bg-black/80 px-3 py-1.5 text-xs ${
              notice.tone === "ok" ? "text-emerald-400" : "text-red-400"
            }`}
          >
            {notice.text}
          </p>
        )}
      </div>

      <aside className="min-h-0 overflow-y-auto border-l border-white/10 bg-orl-bg">
        {selected ? (
          <MediaDetailPanel
            row={selected}
            folders={listing.folders}
            onChanged={() => void reload()}
            onDeleted={() => {
              setSelectedId(null);
              void reload();
            }}
            onNotice={setNotice}
          />
        ) : (
          <p className="p-4 text-xs text-zinc-500">Elige un medio para ver sus datos, ponerle etiquetas o cambiarlo de carpeta.</p>
        )}
      </aside>
    </div>
  );
}
