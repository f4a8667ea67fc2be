import { useEffect, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { appVersion } from "../windows/shellOps";
import { frameSources, type LiveSnapshot, type ResolvedItemSummary, type SaveStatus } from "./frameSources";
import { formatClock, useClock } from "./useClock";

const saveStatusText: Record<SaveStatus, string | null> = {
  idle: null,
  dirty: "Cambios sin guardar…",
  saving: "Guardando…",
  saved: "Guardado",
  error: "Error al guardar",
};

export function serviceCounts(items: ResolvedItemSummary[], saveStatus: SaveStatus): string {
  const shown = items.filter((item) => item.kind !== "header").length;
  const slides = items.reduce((sum, item) => sum + item.slides.length, 0);
  const status = saveStatusText[saveStatus];
  const counts = `${shown} ${shown === 1 ? "elemento" : "elementos"} · ${slides} diap.`;
  return status ? `${counts} · ${status}` : counts;
}

export function liveText(live: LiveSnapshot): string {
  if (live.black) return "Pantalla en negro";
  const item = live.live && live.items.find((candidate) => candidate.id === live.live!.itemId);
  if (!live.live || !item) return "En espera";
  return `${item.title} · diapositiva ${live.live.index + 1} de ${item.slides.length}`;
}

export function overlayText(live: LiveSnapshot): string | null {
  const active = [
    live.alertShown && "Alerta",
    live.lowerThirdShown && "Título",
    live.loopRunning && "Bucle de anuncios",
  ].filter(Boolean);
  return active.length ? `${active.join(" · ")} activo` : null;
}

// The first text is written once; later seconds are written by `useClock` straight into the text node.
function FooterClock() {
  const ref = useClock();
  const [first] = useState(() => formatClock(new Date()));
  return (
    <span ref={ref} className="font-mono tabular-nums text-zinc-400">
      {first}
    </span>
  );
}

function useVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    appVersion().then(setVersion, () => {});
  }, []);
  return version;
}

export function StatusFooter() {
  const { serviceName, saveStatus, live, onAir } = frameSources(
    useShallow((state) => ({ serviceName: state.serviceName, saveStatus: state.saveStatus, live: state.live, onAir: state.onAir })),
  );
  const version = useVersion();
  const overlays = overlayText(live);
  const open = serviceName !== null;
  return (
    <footer className="flex h-7 shrink-0 items-center gap-4 border-t border-white/10 bg-orl-bg px-3 text-[10px] text-zinc-500">
      <div className="flex min-w-0 items-center gap-1.5" title={open ? serviceName : undefined}>
        <span className={`h-1.5 w-1.5 shrink-0 rounded-full ${open ? "bg-tally-preview" : "bg-zinc-700"}`} />
        {open ? <span className="max-w-[16rem] truncate text-zinc-300">{serviceName}</span> : <span>Sin servicio abierto</span>}
        {open && (
          <span className={saveStatus === "error" ? "text-red-400" : "text-zinc-600"}>{serviceCounts(live.items, saveStatus)}</span>
        )}
      </div>
      <div className="flex min-w-0 items-center gap-1.5">
        <span className={`h-1.5 w-1.5 shrink-0 rounded-full ${onAir ? "animate-tally bg-tally-live" : "bg-zinc-700"}`} />
        <span className={`truncate ${onAir ? "text-zinc-200" : ""}`}>{liveText(live)}</span>
      </div>
      {overlays && <span className="truncate text-orl-gold">{overlays}</span>}
      <div className="ml-auto flex items-center gap-3">
        <span className="font-medium tracking-wide text-zinc-600">
          By Tamrisk
          {version && <span className="ml-1.5 font-mono font-normal">v{version}</span>}
        </span>
        <FooterClock />
      </div>
    </footer>
  );
}
