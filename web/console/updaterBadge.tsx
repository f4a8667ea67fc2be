import { useState } from "react";
import { formatBytes, updaterService, useUpdateStatus, type UpdaterService } from "./updaterService";

export function UpdateBadge({ onAir, service = updaterService }: { onAir: boolean; service?: UpdaterService }) {
  const status = useUpdateStatus(service);
  const [confirming, setConfirming] = useState(false);

  switch (status.kind) {
    case "downloading": {
      const amount =
        typeof status.total === "number" && status.total !== 0
          ? `${Math.round((status.downloaded / status.total) * 100)}%`
          : formatBytes(status.downloaded);
      return (
        <span className="rounded-full border border-white/10 px-2.5 py-0.5 font-mono text-[10px] text-zinc-400">
          {`Descargando v${status.version} · ${amount}`}
        </span>
      );
    }
    case "ready":
      return (
        <button
          type="button"
          className="rounded-full border border-orl-gold/50 bg-orl-gold/10 px-3 py-0.5 text-[10px] font-semibold text-orl-gold transition hover:bg-orl-gold hover:text-orl-ink"
          onClick={() => {
            if (onAir && !confirming) {
              setConfirming(true);
              return;
            }
            void service.installAndRelaunch({ isLive: onAir, force: confirming });
          }}
          onBlur={() => setConfirming(false)}
        >
          {confirming ? "¿Reiniciar con salida en vivo? Confirmar" : `v${status.version} lista · Reiniciar`}
        </button>
      );
    case "installing":
      return <span className="text-[10px] text-orl-gold">{`Instalando v${status.version}…`}</span>;
    case "error":
      if (status.silent) return null;
      return (
        <button type="button" className="text-[10px] text-red-400" title={status.message} onClick={() => service.dismiss()}>
          Error de actualización ✕
        </button>
      );
    default:
      return null;
  }
}
