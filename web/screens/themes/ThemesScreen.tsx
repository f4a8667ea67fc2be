// The themes view: the list of themes beside the editor of the selected one.
import { useCallback, useEffect, useRef, useState } from "react";
import { guardUnsavedEdits } from "../../console/leaveGuard";
import { mediaRowsStore } from "../../console/mediaApi";
import { confirmDialog } from "../../console/nativeDialogs";
import { useAddQueue } from "../../console/useAddQueue";
import { dangerButtonClass, inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { themeStore, type ThemeRow } from "../../console/themeStore";
import { isReadableTheme, themeSwatch } from "../../console/themeResolution";
import type { Theme } from "../../renderer/theme";
import { errorMessage } from "../../windows/ipc";
import { askDialog } from "../../windows/shellOps";
import { ThemeEditor } from "./ThemeEditor";

export const UNSAVED_THEME_MESSAGE = "Hay cambios sin guardar en este tema. ¿Descartarlos?";
const NOTICE_MS = 6000;

interface Edit {
  key: string;
  name?: string;
  theme?: Theme;
}

type Notice = { tone: "ok" | "error"; text: string } | null;

function useNotice(): [Notice, (tone: "ok" | "error", text: string) => void] {
  const [notice, setNotice] = useState<Notice>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const show = useCallback((tone: "ok" | "error", text: string) => {
    if (timer.current) clearTimeout(timer.current);
    setNotice({ tone, text });
    timer.current = setTimeout(() => setNotice(null), NOTICE_MS);
  }, []);
  return [notice, show];
}

function ThemeEntry({ row, selected, isDefault, onPick }: { row: ThemeRow; selected: boolean; isDefault: boolean; onPick(): void }) {
  const theme = isReadableTheme(row.theme) ? row.theme : null;
  return (
    <li>
      <button
        type="button"
        aria-current={selected ? "true" : undefined}
        onClick={onPick}
        className={`flex w-full items-center gap-3 rounded-lg border px-2.5 py-2 text-left transition ${
          selected ? "border-orl-gold/60 bg-orl-gold/10" : "border-transparent hover:bg-white/[0.04]"
        }`}
      >
        <span className="h-8 w-12 shrink-0 rounded border border-white/10" style={{ background: theme ? themeSwatch(theme.background) : "#311" }} />
        <span className="min-w-0">
          <span className={`block truncate text-[13px] ${selected ? "font-semibold text-orl-gold" : "text-zinc-200"}`}>{row.name}</span>
          <span className="block truncate text-[10px] text-zinc-500">
            {row.builtin ? "De fábrica" : "Personalizado"}
            {isDefault && " · ★ Predeterminado"}
          </span>
        </span>
      </button>
    </li>
  );
}

export function ThemesScreen() {
  const rows = themeStore((state) => state.rows);
  const defaultUuid = themeStore((state) => state.defaultUuid);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  // The edits belong to one stored version of one row: a new selection or a save starts afresh.
  const [edit, setEdit] = useState<Edit>({ key: "" });
  const [notice, showNotice] = useNotice();

  useEffect(() => {
    themeStore.getState().load().catch((error) => showNotice("error", errorMessage(error)));
    mediaRowsStore.getState().refresh().catch(() => {});
  }, [showNotice]);

  const selected = rows.find((row) => row.id === selectedId) ?? null;
  // Nothing selected (or the selection is gone): the default theme, else the first.
  useEffect(() => {
    if (selected || rows.length === 0) return;
    setSelectedId((rows.find((row) => row.uuid === defaultUuid) ?? rows[0]).id);
  }, [selected, selectedId, rows, defaultUuid]);

  const key = selected ? `${selected.id}:${selected.updatedAt}` : "";
  const mine = edit.key === key ? edit : { key };
  const name = mine.name ?? selected?.name ?? "";
  const working = mine.theme ?? (selected && isReadableTheme(selected.theme) ? selected.theme : null);
  const setName = (next: string) => setEdit((prev) => ({ ...(prev.key === key ? prev : { key }), name: next }));
  const setWorking = (next: Theme) => setEdit((prev) => ({ ...(prev.key === key ? prev : { key }), theme: next }));

  const dirty = selected !== null && working !== null && (name.trim() !== selected.name || JSON.stringify(working) !== JSON.stringify(selected.theme));
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;
  useEffect(() => guardUnsavedEdits(() => dirtyRef.current, UNSAVED_THEME_MESSAGE), []);

  const giveUpEdits = async () =>
    !dirtyRef.current || confirmDialog(UNSAVED_THEME_MESSAGE, { kind: "warning", okLabel: "Descartar", cancelLabel: "Seguir editando" });

  const run = async (work: () => Promise<void>) => {
    try {
      await work();
    } catch (error) {
      showNotice("error", errorMessage(error));
    }
  };

  const pick = async (row: ThemeRow) => {
    if (row.id === selectedId) return;
    if (dirtyRef.current && !(await giveUpEdits())) return;
    setSelectedId(row.id);
  };

  // A press while a theme is being made, or the second click of a double click, makes nothing.
  const queue = useAddQueue();
  const create = () =>
    run(async () => {
      if (!(await giveUpEdits())) return;
      const source = [selected, ...rows].find((row) => row && isReadableTheme(row.theme));
      if (!source || !isReadableTheme(source.theme)) return;
      const row = await themeStore.getState().save(null, "Tema nuevo", source.theme);
      setSelectedId(row.id);
    });

  const duplicate = () =>
    run(async () => {
      if (!selected || !(await giveUpEdits())) return;
      const row = await themeStore.getState().duplicate(selected.id, `${selected.name} (copia)`);
      setSelectedId(row.id);
    });

  const save = () =>
    run(async () => {
      if (!selected || !working) return;
      await themeStore.getState().save(selected.id, name, working);
      showNotice("ok", "Tema guardado");
    });

  const remove = () =>
    run(async () => {
      if (!selected) return;
      const message = `¿Eliminar el tema «${selected.name}»? Los servicios y elementos que lo usaban pasarán al tema predeterminado.`;
      if (!(await askDialog(message, { kind: "warning", okLabel: "Eliminar", cancelLabel: "Cancelar" }))) return;
      await themeStore.getState().remove(selected.id);
      setSelectedId(null);
    });

  const makeDefault = () =>
    run(async () => {
      if (!selected) return;
      await themeStore.getState().setDefault(selected.uuid);
      showNotice("ok", `«${selected.name}» es ahora el tema predeterminado`);
    });

  return (
    <div className="relative flex h-full min-h-0">
      <aside aria-label="Temas" className="flex w-[250px] shrink-0 flex-col gap-2 overflow-y-auto border-r border-white/10 p-3 2xl:w-[290px]">
        <button type="button" className={primaryButtonClass} disabled={queue.pending("new")} onClick={queue.press("new", create)}>
          + Nuevo tema
        </button>
        <ul className="space-y-1">
          {rows.map((row) => (
            <ThemeEntry key={row.id} row={row} selected={row.id === selectedId} isDefault={row.uuid === defaultUuid} onPick={() => void pick(row)} />
          ))}
        </ul>
      </aside>
      <div className="min-w-0 flex-1 overflow-y-auto p-5">
        {selected && !isReadableTheme(selected.theme) ? (
          <UnreadableTheme row={selected} isDefault={selected.uuid === defaultUuid} onRemove={() => void remove()} />
        ) : selected && working ? (
          <div className="mx-auto max-w-[1100px] space-y-4">
            <div className="flex flex-wrap items-center gap-2">
              <input
                aria-label="Nombre del tema"
                className={`${inputClass} max-w-xs`}
                value={name}
                disabled={selected.builtin}
                onChange={(event) => setName(event.target.value)}
              />
              {dirty && <span className="text-[11px] text-orl-gold">• sin guardar</span>}
              <div className="ml-auto flex flex-wrap gap-2">
                {selected.uuid === defaultUuid ? (
                  <button type="button" className={secondaryButtonClass} disabled>
                    ★ Predeterminado
                  </button>
                ) : (
                  <button type="button" className={secondaryButtonClass} onClick={() => void makeDefault()}>
                    Usar como predeterminado
                  </button>
                )}
                <button type="button" className={secondaryButtonClass} disabled={queue.pending("duplicate")} onClick={queue.press("duplicate", duplicate)}>
                  Duplicar
                </button>
                {!selected.builtin && (
                  <>
                    <button type="button" className={dangerButtonClass} onClick={() => void remove()}>
                      Eliminar
                    </button>
                    <button type="button" className={primaryButtonClass} disabled={!dirty || name.trim() === ""} onClick={() => void save()}>
                      Guardar
                    </button>
                  </>
                )}
              </div>
            </div>
            {selected.builtin && (
              <p className="text-[12px] text-zinc-400">
                Los temas de fábrica no se modifican. Pulsa <strong>Duplicar</strong> para crear uno propio a partir de este.
              </p>
            )}
            <ThemeEditor theme={working} onChange={setWorking} readOnly={selected.builtin} />
          </div>
        ) : (
          <p className="p-6 text-center text-xs text-zinc-500">Cargando temas…</p>
        )}
      </div>
      {notice && (
        <div
          role="status"
          className={`pointer-events-none absolute bottom-4 left-1/2 -translate-x-1/2 rounded-lg border border-white/10 bg-orl-bg px-4 py-2 text-xs shadow-lg ${
            notice.tone === "ok" ? "text-tally-preview" : "text-red-400"
          }`}
        >
          {notice.text}
        </div>
      )}
    </div>
  );
}

// A stored theme whose document this version cannot read: say so and offer to delete it.
function UnreadableTheme({ row, isDefault, onRemove }: { row: ThemeRow; isDefault: boolean; onRemove(): void }) {
  return (
    <div role="alert" className="mx-auto max-w-lg space-y-3 rounded-xl border border-red-500/30 bg-red-500/5 p-5 text-[13px] text-zinc-200">
      <p>
        El tema «{row.name}» está dañado y no se puede leer.{" "}
        {isDefault
          ? "Es el tema predeterminado: mientras tanto las diapositivas se muestran con el tema de fábrica «Clásico oscuro»."
          : "Las diapositivas que lo usan se muestran con el tema predeterminado."}
      </p>
      {row.unreadable && <p className="break-words font-mono text-[11px] text-zinc-500">{row.unreadable}</p>}
      {!row.builtin && (
        <button type="button" className={dangerButtonClass} onClick={onRemove}>
          Eliminar
        </button>
      )}
    </div>
  );
}
