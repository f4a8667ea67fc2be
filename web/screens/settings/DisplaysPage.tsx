import { useCallback, useEffect, useState } from "react";
import { settingsApi, type DisplayInfo } from "../../console/settingsApi";
import { SettingsSection } from "../../console/SettingsSection";
import { dangerButtonClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { errorMessage } from "../../windows/ipc";
import { listen } from "../../windows/shellOps";
import { SettingsPageLayout } from "./SettingsPageLayout";

type Action = "identify" | "open" | "close";

const run: Record<Action, (index: number) => Promise<unknown>> = {
  identify: (index) => settingsApi.identify(index),
  open: (index) => settingsApi.openOutput(index),
  close: (index) => settingsApi.closeOutput(index),
};

// The marked keys after ticking or clearing one: a ticked key is kept once, at the end.
export function toggledKeys(keys: string[], key: string, on: boolean): string[] {
  const rest = keys.filter((k) => k !== key);
  return on ? [...rest, key] : rest;
}

export function DisplaysPage() {
  const [displays, setDisplays] = useState<DisplayInfo[] | null>(null);
  const [autoOpen, setAutoOpen] = useState<string[]>([]);
  const [busy, setBusy] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);

  const refresh = useCallback(async () => {
    try {
      const [rows, config] = await Promise.all([settingsApi.listDisplays(), settingsApi.getDisplays()]);
      setDisplays(rows);
      setAutoOpen(config.autoOpen);
      setError(null);
    } catch (failure) {
      setError(errorMessage(failure));
    }
  }, []);

  useEffect(() => {
    void refresh();
    let active = true;
    let stop: (() => void) | undefined;
    listen("displays://changed", () => void refresh()).then(
      (unlisten) => (active ? (stop = unlisten) : unlisten()),
      () => {},
    );
    return () => {
      active = false;
      stop?.();
    };
  }, [refresh]);

  async function act(action: Action, index: number) {
    setBusy(index);
    try {
      await run[action](index);
      await refresh();
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setBusy(null);
    }
  }

  async function toggle(key: string, on: boolean) {
    const next = toggledKeys(autoOpen, key, on);
    setAutoOpen(next);
    try {
      await settingsApi.saveDisplays({ autoOpen: next });
    } catch (failure) {
      // The refresh clears the error line when it succeeds: the failure is shown after it.
      await refresh();
      setError(errorMessage(failure));
    }
  }

  return (
    <SettingsPageLayout
      title="Pantallas"
      subtitle="Elige en qué pantalla se proyecta. La salida aparece a pantalla completa, sin bordes ni cursor."
      actions={
        <button type="button" className={secondaryButtonClass} onClick={() => void refresh()}>
          Volver a detectar
        </button>
      }
    >
      {error && (
        <div role="alert" className="rounded-lg border border-red-500/30 bg-red-500/10 px-3 py-2 text-xs text-red-300">
          {error}
        </div>
      )}
      {displays?.length === 1 && (
        <div role="status" className="rounded-lg border border-amber-500/30 bg-amber-500/10 px-3 py-2 text-xs text-amber-300">
          Solo hay una pantalla conectada. Si abres la salida aquí tapará la consola: conecta el proyector y pulsa «Volver a
          detectar».
        </div>
      )}
      <SettingsSection title="Pantallas detectadas">
        {displays === null ? (
          <p className="text-xs text-zinc-500">Detectando…</p>
        ) : displays.length === 0 ? (
          <p className="text-xs text-zinc-500">No se detectó ninguna pantalla.</p>
        ) : (
          <ul className="space-y-2">
            {displays.map((display) => (
              <DisplayRow
                key={display.key}
                display={display}
                marked={autoOpen.includes(display.key)}
                busy={busy === display.index}
                onAction={(action) => void act(action, display.index)}
                onToggle={(on) => void toggle(display.key, on)}
              />
            ))}
          </ul>
        )}
      </SettingsSection>
    </SettingsPageLayout>
  );
}

function DisplayRow({
  display,
  marked,
  busy,
  onAction,
  onToggle,
}: {
  display: DisplayInfo;
  marked: boolean;
  busy: boolean;
  onAction: (action: Action) => void;
  onToggle: (on: boolean) => void;
}) {
  return (
    <li data-testid="display-row" className="flex items-center gap-3 rounded-lg border border-white/10 bg-white/[0.02] px-3 py-2.5">
      <span className="grid h-8 w-8 shrink-0 place-items-center rounded-md bg-orl-gold/15 font-mono text-sm font-bold text-orl-gold">
        {display.index + 1}
      </span>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2 text-[13px] font-semibold text-zinc-100">
          <span className="truncate">{display.name}</span>
          {display.isPrimary && (
            <span className="rounded border border-white/15 px-1.5 py-px text-[9px] font-bold uppercase tracking-wider text-zinc-400">
              Principal
            </span>
          )}
        </div>
        <div className="text-[11px] text-zinc-500">
          {display.width}×{display.height} · escala {String(display.scaleFactor)}×
        </div>
      </div>
      <label className="flex items-center gap-1.5 text-[11px] text-zinc-400">
        <input type="checkbox" checked={marked} onChange={(event) => onToggle(event.target.checked)} />
        Abrir al iniciar
      </label>
      <button type="button" className={secondaryButtonClass} disabled={busy} onClick={() => onAction("identify")}>
        Identificar
      </button>
      {display.outputOpen ? (
        <button type="button" className={dangerButtonClass} disabled={busy} onClick={() => onAction("close")}>
          Cerrar salida
        </button>
      ) : (
        <button type="button" className={primaryButtonClass} disabled={busy} onClick={() => onAction("open")}>
          Abrir salida
        </button>
      )}
    </li>
  );
}
