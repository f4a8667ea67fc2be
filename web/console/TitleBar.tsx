import type { ReactNode } from "react";
import { OrlentaLogo } from "../windows/OrlentaLogo";
import { invokeCommand } from "../windows/ipc";
import { currentWindowOps, dragRegion } from "../windows/shellOps";
import { frameSources } from "./frameSources";
import { OutputsMenu } from "./OutputsMenu";
import { UpdateBadge } from "./updaterBadge";

export function isMacUserAgent(userAgent: string = navigator.userAgent): boolean {
  return /mac/i.test(userAgent);
}

export function TallyPill({ tone, active, label }: { tone: "preview" | "live"; active: boolean; label: string }) {
  const pill = !active
    ? "border-white/10 text-zinc-500"
    : tone === "preview"
      ? "border-tally-preview/50 bg-tally-preview/10 text-tally-preview"
      : "border-tally-live/60 bg-tally-live/15 text-tally-live";
  const dot = !active ? "bg-zinc-600" : tone === "live" ? "animate-tally bg-tally-live" : "bg-tally-preview";
  return (
    <span
      className={`inline-flex items-center gap-1.5 rounded-full border px-2.5 py-0.5 text-[10px] font-bold uppercase tracking-[0.16em] ${pill}`}
    >
      <span className={`h-1.5 w-1.5 rounded-full ${dot}`} />
      {label}
    </span>
  );
}

export function WindowButton({ label, action, danger = false, icon }: { label: string; action: () => void; danger?: boolean; icon: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={action}
      className={`grid h-8 w-9 place-items-center rounded-md text-zinc-400 transition ${
        danger ? "hover:bg-red-500/90 hover:text-[#fff]" : "hover:bg-white/10 hover:text-zinc-100"
      }`}
    >
      <svg viewBox="0 0 16 16" width={14} height={14} fill="none" stroke="currentColor" strokeWidth={1.4} strokeLinecap="round" aria-hidden="true">
        {icon}
      </svg>
    </button>
  );
}

function liveLabel(onAir: boolean, black: boolean): string {
  if (black) return "Black";
  return onAir ? "On Air" : "Standby";
}

const ignore = () => {};

export function TitleBar({ onAir, black }: { onAir: boolean; black: boolean }) {
  const serviceName = frameSources((state) => state.serviceName);
  const mac = isMacUserAgent();
  return (
    <header
      className={`glass relative z-20 flex h-11 shrink-0 items-center gap-4 border-x-0 border-t-0 pr-3 ${mac ? "pl-[84px]" : "pl-3"}`}
      {...dragRegion}
    >
      <button
        type="button"
        title="Acerca de Orlenta"
        aria-label="Acerca de Orlenta"
        className="rounded transition hover:opacity-80"
        onClick={() => void invokeCommand("open_about")}
      >
        <OrlentaLogo height={24} />
      </button>
      <div className="h-4 w-px bg-white/10" />
      <span className="truncate text-xs font-medium text-zinc-400" {...dragRegion}>
        {serviceName ?? "Sin servicio abierto"}
      </span>
      <div className="flex flex-1 items-center justify-center gap-2" {...dragRegion}>
        <TallyPill tone="preview" active label="Preview" />
        <TallyPill tone="live" active={onAir} label={liveLabel(onAir, black)} />
      </div>
      <UpdateBadge onAir={onAir} />
      <OutputsMenu />
      {!mac && (
        <div className="ml-1 flex items-center">
          <WindowButton label="Minimizar" action={() => currentWindowOps.minimize().catch(ignore)} icon={<path d="M4 8h8" />} />
          <WindowButton
            label="Maximizar"
            action={() => currentWindowOps.toggleMaximize().catch(ignore)}
            icon={<rect x="4.5" y="4.5" width="7" height="7" rx="1" />}
          />
          <WindowButton label="Cerrar" danger action={() => currentWindowOps.close().catch(ignore)} icon={<path d="M5 5l6 6M11 5l-6 6" />} />
        </div>
      )}
    </header>
  );
}
