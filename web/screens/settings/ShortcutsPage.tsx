import { useEffect, useState } from "react";
import {
  comboFromEvent,
  comboLabel,
  findConflict,
  isDefaultBindings,
  reservedCombos,
  shortcutActions,
  shortcutGroups,
  type ShortcutAction,
  type ShortcutActionId,
} from "../../console/shortcuts";
import { shortcutStore } from "../../console/shortcutsStore";
import { errorMessage } from "../../console/updaterIpc";

// FIXME: take these from console/styles and console/SettingsSection once they are on main.
const secondaryButtonClass =
  "rounded-lg border border-white/10 px-3 py-1.5 text-xs text-zinc-300 transition hover:border-orl-gold/40 hover:text-orl-gold disabled:opacity-30";
const sectionClass = "space-y-2.5 rounded-xl border border-white/10 bg-white/[0.02] p-3";
const sectionTitleClass = "text-[10px] font-bold uppercase tracking-[0.2em] text-orl-gold/80";

export interface ShortcutRowProps {
  action: ShortcutAction;
  keys: string[];
  recording: boolean;
  onRecord: () => void;
  onRemove: (combo: string) => void;
}

export function ShortcutRow({ action, keys, recording, onRecord, onRemove }: ShortcutRowProps) {
  return (
    <li className="flex flex-wrap items-center gap-2 py-2">
      <span className="flex-1 text-[13px] text-zinc-200">{action.label}</span>
      {keys.length === 0 && !recording && <span className="text-xs text-zinc-600">Sin tecla</span>}
      {keys.map((combo) => (
        <span key={combo} className="inline-flex items-center gap-1 rounded-md border border-white/10 bg-white/[0.04] px-2 py-0.5 font-mono text-[11px] text-zinc-200">
          {comboLabel(combo)}
          <button
            type="button"
            aria-label={`Quitar ${comboLabel(combo)}`}
            className="text-zinc-500 transition hover:text-red-400"
            onClick={() => onRemove(combo)}
          >
            ×
          </button>
        </span>
      ))}
      <button
        type="button"
        className={recording ? `${secondaryButtonClass} border-orl-gold text-orl-gold` : secondaryButtonClass}
        onClick={onRecord}
      >
        {recording ? "Pulsa una tecla…" : "+ Añadir"}
      </button>
    </li>
  );
}

export function ShortcutsPage() {
  const store = shortcutStore;
  const bindings = store((s) => s.bindings);
  const [recording, setRecording] = useState<ShortcutActionId | null>(null);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    store
      .getState()
      .load()
      .catch((error: unknown) => setMessage(errorMessage(error)));
  }, [store]);

  function save(next: typeof bindings) {
    store
      .getState()
      .save(next)
      .then(
        () => setMessage(null),
        (error: unknown) => setMessage(errorMessage(error)),
      );
  }

  useEffect(() => {
    if (!recording) return;
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.key === "Escape") {
        setRecording(null);
        return;
      }
      const combo = comboFromEvent(event);
      if (!combo) return;
      if (reservedCombos.includes(combo)) {
        setMessage(`${comboLabel(combo)} está reservado por la aplicación.`);
        return;
      }
      const current = store.getState().bindings;
      const conflict = findConflict(current, combo, recording);
      if (conflict) {
        setMessage(`${comboLabel(combo)} ya se usa en «${conflict.label}». Quítalo primero de allí.`);
        return;
      }
      setRecording(null);
      if (current[recording].includes(combo)) return;
      save({ ...current, [recording]: [...current[recording], combo] });
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });

  function remove(id: ShortcutActionId, combo: string) {
    const current = store.getState().bindings;
    save({ ...current, [id]: current[id].filter((c) => c !== combo) });
  }

  return (
    <div className="mx-auto w-full max-w-3xl space-y-4">
      <header className="flex items-start justify-between gap-4">
        <div>
          <h2 className="text-base font-semibold text-zinc-100">Atajos de teclado</h2>
          <p className="text-xs text-zinc-500">Pulsa «Añadir» y luego la tecla o combinación que quieras. Esc cancela la grabación.</p>
        </div>
        <button
          type="button"
          className={secondaryButtonClass}
          disabled={isDefaultBindings(bindings)}
          onClick={() => {
            void store
              .getState()
              .reset()
              .then(() => setMessage(null));
          }}
        >
          Restaurar valores de fábrica
        </button>
      </header>
      {message && (
        <div role="alert" className="rounded-lg border border-amber-500/30 bg-amber-500/10 px-3 py-2 text-xs text-amber-300">
          {message}
        </div>
      )}
      {shortcutGroups.map((group) => (
        <section key={group} className={sectionClass}>
          <h3 className={sectionTitleClass}>{group}</h3>
          <ul className="divide-y divide-white/5">
            {shortcutActions
              .filter((action) => action.group === group)
              .map((action) => (
                <ShortcutRow
                  key={action.id}
                  action={action}
                  keys={bindings[action.id]}
                  recording={recording === action.id}
                  onRecord={() => {
                    setMessage(null);
                    setRecording((now) => (now === action.id ? null : action.id));
                  }}
                  onRemove={(combo) => remove(action.id, combo)}
                />
              ))}
          </ul>
        </section>
      ))}
      <p className="text-[11px] text-zinc-500">
        {`Fijos: ${comboLabel("Mod+Z")} deshacer · ${comboLabel("Mod+Shift+Z")} rehacer · ${comboLabel("Mod+K")} buscar canción.`}
      </p>
    </div>
  );
}
