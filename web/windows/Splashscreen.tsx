import { useLayoutEffect, useRef, useState } from "react";
import { OrlentaLogo } from "./OrlentaLogo";
import { errorMessage, invokeCommand, ProgressChannel } from "./ipc";
import { BOOT_READY_EVENT } from "./bootReady";
import { appVersion, askDialog, dragRegion, emit, openDialog, restart } from "./shellOps";

type Phase =
  | { kind: "booting"; percent: number; message: string }
  | { kind: "ready"; screens: number }
  | { kind: "failed"; message: string };

type BootEvent =
  | { stage: "progress"; percent: number; message: string }
  | { stage: "ready"; monitors: unknown[]; schemaVersion: number }
  | { stage: "failed"; message: string };

const INITIAL: Phase = { kind: "booting", percent: 0, message: "Iniciando…" };

const recoveryButtonClass =
  "rounded-md border border-white/10 px-2 py-1 text-zinc-300 transition hover:border-orl-gold/40 hover:text-orl-gold";

function shownPercent(phase: Phase): number {
  if (phase.kind === "booting") return phase.percent;
  return phase.kind === "ready" ? 100 : 0;
}

function statusText(phase: Phase): string {
  if (phase.kind === "ready") {
    const noun = phase.screens === 1 ? "pantalla detectada" : "pantallas detectadas";
    return `Listo · ${phase.screens} ${noun}`;
  }
  return phase.message;
}

export function Splashscreen() {
  const [phase, setPhase] = useState<Phase>(INITIAL);
  const [version, setVersion] = useState("");
  const started = useRef(false);

  const fail = (error: unknown) => setPhase({ kind: "failed", message: errorMessage(error) });

  const startBoot = () => {
    setPhase(INITIAL);
    const channel = new ProgressChannel<BootEvent>();
    channel.onmessage = (event) => {
      if (event.stage === "progress") setPhase({ kind: "booting", percent: event.percent, message: event.message });
      else if (event.stage === "ready") {
        setPhase({ kind: "ready", screens: event.monitors.length });
        emit(BOOT_READY_EVENT, null).catch(() => {});
      } else if (event.stage === "failed") setPhase({ kind: "failed", message: event.message });
    };
    invokeCommand("boot", { onEvent: channel }).catch(fail);
  };

  // Boot starts as the splash mounts, not after its first paint: every millisecond here is one
  // more before the console.
  useLayoutEffect(() => {
    if (started.current) return;
    started.current = true;
    appVersion().then(setVersion, () => setVersion(""));
    startBoot();
  }, []);

  const restoreBackup = async () => {
    try {
      const answer = await openDialog({
        title: "Elegir respaldo",
        multiple: false,
        filters: [{ name: "Respaldo de Orlenta", extensions: ["olbackup"] }],
      });
      if (typeof answer !== "string") return;
      await invokeCommand("stage_restore", { path: answer });
      await restart();
    } catch (error) {
      fail(error);
    }
  };

  const startFresh = async () => {
    try {
      const confirmed = await askDialog(
        "Se apartará la base de datos dañada (no se borra) y Orlenta empezará vacío. Podrás restaurar un respaldo después desde Ajustes → Respaldos.",
        { kind: "warning", title: "Empezar con datos nuevos", okLabel: "Empezar de cero", cancelLabel: "Cancelar" },
      );
      if (!confirmed) return;
      await invokeCommand("start_fresh");
    } catch (error) {
      fail(error);
      return;
    }
    startBoot();
  };

  const openDataDir = () => {
    void invokeCommand("open_data_dir");
  };

  const failed = phase.kind === "failed";
  const percent = shownPercent(phase);
  return (
    <div
      className="relative flex h-screen w-screen flex-col overflow-hidden rounded-2xl border border-white/10 bg-orl-bg"
      {...dragRegion}
    >
      <div className="grid-pattern pointer-events-none absolute inset-0 [mask-image:radial-gradient(ellipse_at_center,black_35%,transparent_75%)]" />
      <div className="pointer-events-none absolute left-1/2 top-[38%] h-64 w-64 -translate-x-1/2 -translate-y-1/2 rounded-full bg-orl-gold/10 blur-3xl" />
      <div
        className="relative z-10 flex flex-1 flex-col items-center justify-center gap-7 px-10"
        {...dragRegion}
      >
        <OrlentaLogo height={64} glow />
        <p className="text-[11px] font-medium uppercase tracking-[0.32em] text-zinc-500">Presentation Engine</p>
      </div>
      <div className="relative z-10 flex flex-col gap-3 px-8 pb-6">
        <div className="flex items-end justify-between gap-4 text-[11px]">
          <span role="status" aria-live="polite" className={`truncate font-medium ${failed ? "text-red-400" : "text-zinc-400"}`}>
            {statusText(phase)}
          </span>
          <span className="shrink-0 font-mono tabular-nums text-zinc-500">{failed ? "ERR" : `${percent}%`}</span>
        </div>
        <div
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
          className="relative h-[3px] w-full overflow-hidden rounded-full bg-white/[0.06]"
        >
          <div
            data-testid="splash-fill"
            className={`absolute inset-y-0 left-0 overflow-hidden rounded-full transition-[width] duration-500 ease-out ${
              failed ? "bg-red-500" : "bg-gradient-to-r from-orl-gold-deep via-orl-gold to-[#E6C18F]"
            }`}
            style={{ width: failed ? "100%" : `${percent}%` }}
          >
            {phase.kind === "booting" && (
              <div className="absolute inset-0 animate-shimmer bg-gradient-to-r from-transparent via-white/50 to-transparent" />
            )}
          </div>
        </div>
        {failed && (
          <div className="flex flex-wrap gap-2 text-[11px]">
            <button type="button" className={recoveryButtonClass} onClick={restoreBackup}>
              Restaurar respaldo…
            </button>
            <button type="button" className={recoveryButtonClass} onClick={startFresh}>
              Empezar de cero
            </button>
            <button type="button" className={recoveryButtonClass} onClick={openDataDir}>
              Abrir carpeta de datos
            </button>
          </div>
        )}
        <div className="flex items-center justify-between text-[10px] text-zinc-600">
          <span>Hecho para la iglesia</span>
          {failed ? (
            <button
              type="button"
              className="rounded-md border border-orl-gold/40 px-2.5 py-1 font-semibold text-orl-gold transition hover:bg-orl-gold/10"
              onClick={startBoot}
            >
              Reintentar
            </button>
          ) : (
            <span className="font-mono">{version ? `v${version}` : ""}</span>
          )}
        </div>
      </div>
    </div>
  );
}
