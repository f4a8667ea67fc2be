import { useState } from "react";
import type { Monitor } from "../shell";
import { errorMessage } from "../windows/ipc";
import { availableMonitors } from "../windows/shellOps";
import { settingsApi } from "./settingsApi";

// The title bar's quick "Salidas" menu: opens the output of a monitor. Its positions are the
// monitor indexes of list_displays (both follow the shell's enumeration order).
export function OutputsMenu() {
  const [open, setOpen] = useState(false);
  const [monitors, setMonitors] = useState<Monitor[]>([]);
  const [failure, setFailure] = useState<string | null>(null);

  async function press() {
    if (open) {
      setOpen(false);
      return;
    }
    // Each opening starts clean: a failure belongs to the opening that saw it.
    setFailure(null);
    try {
      setMonitors(await availableMonitors());
    } catch (error) {
      setMonitors([]);
      setFailure(errorMessage(error));
    }
    setOpen(true);
  }

  async function choose(index: number) {
    try {
      await settingsApi.openOutput(index);
      setFailure(null);
      setOpen(false);
    } catch (error) {
      setFailure(errorMessage(error));
    }
  }

  return (
    <div className="relative">
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        className="rounded-md border border-white/10 px-2.5 py-1 text-[11px] font-semibold text-zinc-300 transition hover:border-orl-gold/40 hover:text-orl-gold"
        onClick={() => void press()}
      >
        Salidas
      </button>
      {open && (
        <div role="menu" aria-label="Salidas" className="glass absolute right-0 top-9 z-30 w-64 rounded-lg border border-white/10 p-1 shadow-xl">
          {monitors.map((monitor, index) => (
            <button
              key={index}
              type="button"
              role="menuitem"
              className="flex w-full items-center justify-between gap-3 rounded-md px-2.5 py-1.5 text-left text-xs text-zinc-200 hover:bg-white/[0.06]"
              onClick={() => void choose(index)}
            >
              <span className="truncate">{monitor.name ?? `Pantalla ${index + 1}`}</span>
              <span className="shrink-0 font-mono text-[10px] text-zinc-500">
                {monitor.size.width}×{monitor.size.height}
              </span>
            </button>
          ))}
          {failure && <p className="px-2.5 py-1.5 text-[11px] text-red-400">{failure}</p>}
        </div>
      )}
    </div>
  );
}
