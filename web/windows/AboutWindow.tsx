/// <reference types="vite/client" />
import { useEffect, useState, type ComponentType, type ReactNode } from "react";
import { appVersion, currentWindow } from "../shell";
import { updaterService, useUpdateStatus, type UpdateStatus } from "../console/updaterService";
import { invokeCommand } from "../console/updaterIpc";

export const productInfo = {
  tagline: "Proyección eclesiástica de alto rendimiento",
  website: "https://orlenta.tamrisk.com",
  websiteLabel: "orlenta.tamrisk.com",
  supportEmail: "soporte@tamrisk.com",
  repository: "https://github.com/tamrisk/orlenta",
  thirdPartyLicenses: "https://github.com/tamrisk/orlenta/blob/main/THIRD_PARTY_LICENSES.md",
  license: "Software propietario",
  channel: "Estable",
  year: 2026,
  company: "Tamrisk",
} as const;

export interface BuildInfo {
  version: string;
  builtAt: string;
  sha: string;
}

// Stamped by the build: VITE_BUILD_TIME (ISO 8601, UTC, milliseconds) and VITE_BUILD_SHA (seven hex digits).
const BUILT_AT: string = import.meta.env.VITE_BUILD_TIME ?? "";
const SHA: string = import.meta.env.VITE_BUILD_SHA ?? "0000000";

export async function loadBuildInfo(): Promise<BuildInfo> {
  const version = await appVersion();
  return { version, builtAt: BUILT_AT, sha: SHA };
}

export function formatBuildDate(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return "—";
  return date.toLocaleDateString("es", { day: "numeric", month: "long", year: "numeric" });
}

// The shell's operations on this window.
const thisWindow = currentWindow as unknown as { close?: () => Promise<void>; startDragging?: () => Promise<void> };

function closeWindow() {
  void thisWindow.close?.();
}

// FIXME: import OrlentaLogo directly once it is on main.
const logoModules = import.meta.glob<{ OrlentaLogo?: ComponentType<{ height?: number; glow?: boolean }> }>("./OrlentaLogo.tsx", {
  eager: true,
});
const Logo: ComponentType<{ height?: number; glow?: boolean }> =
  Object.values(logoModules)[0]?.OrlentaLogo ??
  (({ height }) => (
    <span role="img" aria-label="Orlenta" style={{ fontSize: (height ?? 24) / 2 }} className="font-semibold tracking-wide text-orl-gold">
      Orlenta
    </span>
  ));

export function AboutLink({ url, children }: { url: string; children: ReactNode }) {
  return (
    <button
      type="button"
      className="text-orl-gold/90 transition hover:text-orl-gold hover:underline"
      onClick={() => {
        void invokeCommand("open_external", { url });
      }}
    >
      {children}
    </button>
  );
}

export function updateStatusLine(status: UpdateStatus): string | null {
  switch (status.kind) {
    case "checking":
      return "Buscando…";
    case "up-to-date":
      return "Tienes la versión más reciente.";
    case "available":
    case "downloading":
    case "ready":
      return `Hay una versión nueva: ${status.version}. Se instala desde la ventana principal.`;
    case "error":
      return "No se pudo consultar. Revisa tu conexión.";
    default:
      return null;
  }
}

export function AboutWindow() {
  const [build, setBuild] = useState<BuildInfo | null>(null);
  const status = useUpdateStatus();
  const line = updateStatusLine(status);

  useEffect(() => {
    // A rejected version query is left to the unhandled-rejection hook.
    void loadBuildInfo().then(setBuild);
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") closeWindow();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div className="grid-pattern relative flex h-screen flex-col bg-[#0B0B0B] text-zinc-200">
      <div
        data-drag-region
        className="absolute inset-x-0 top-0 z-10 h-10"
        onMouseDown={(event) => {
          if (event.button === 0) void thisWindow.startDragging?.();
        }}
      />
      <button
        type="button"
        aria-label="Cerrar"
        className="absolute right-3 top-3 z-20 grid h-7 w-7 place-items-center rounded-md text-zinc-500 transition hover:bg-white/10 hover:text-zinc-100"
        onClick={closeWindow}
      >
        ✕
      </button>
      <div className="flex flex-1 flex-col items-center justify-center gap-5 px-8 pt-6">
        <div className="relative">
          <div aria-hidden="true" className="absolute inset-0 -z-10 scale-150 rounded-full bg-orl-gold/20 blur-3xl" />
          <Logo height={84} glow />
        </div>
        <p className="max-w-[18rem] text-center text-[13px] leading-snug text-zinc-400">{productInfo.tagline}</p>
        <dl className="mt-2 grid w-full max-w-xs grid-cols-[auto_1fr] gap-x-4 gap-y-1.5 font-mono text-[11px]">
          <dt className="text-zinc-500">Versión</dt>
          <dd className="text-right">{build ? `${build.version} (${build.sha})` : "…"}</dd>
          <dt className="text-zinc-500">Canal</dt>
          <dd className="text-right">{productInfo.channel}</dd>
          <dt className="text-zinc-500">Compilación</dt>
          <dd className="text-right">{build ? formatBuildDate(build.builtAt) : "…"}</dd>
        </dl>
        <button
          type="button"
          className="rounded-lg border border-white/10 px-4 py-1.5 text-xs text-zinc-300 transition hover:border-orl-gold/40 hover:text-orl-gold disabled:opacity-40"
          disabled={status.kind === "checking"}
          onClick={() => {
            void updaterService.check(false);
          }}
        >
          Buscar actualizaciones
        </button>
        {line && (
          <p role="status" className="max-w-xs text-center text-[11px] text-zinc-500">
            {line}
          </p>
        )}
      </div>
      <footer className="space-y-2 border-t border-white/10 px-6 py-4 text-center text-[11px] text-zinc-500">
        <div className="flex flex-wrap items-center justify-center gap-x-4 gap-y-1">
          <AboutLink url={productInfo.website}>{productInfo.websiteLabel}</AboutLink>
          <span className="select-text text-zinc-400">{productInfo.supportEmail}</span>
          <AboutLink url={productInfo.repository}>GitHub</AboutLink>
          <AboutLink url={productInfo.thirdPartyLicenses}>Licencias de terceros</AboutLink>
        </div>
      </footer>
    </div>
  );
}

export default AboutWindow;
