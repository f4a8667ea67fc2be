// Interim home of the alerts and lower-thirds panels in the live view, until the live view's
// tools column takes them under its own "Alertas" and "Títulos" tabs.
import { useEffect, useState } from "react";
import { waitForBootReady } from "../../windows/bootReady";
import { AlertsPanel } from "./AlertsPanel";
import { LowerThirdsPanel } from "./LowerThirdsPanel";

const tabs = [
  { id: "alerts", label: "Alertas", Panel: AlertsPanel },
  { id: "titles", label: "Títulos", Panel: LowerThirdsPanel },
] as const;

export function OverlayTools() {
  // No panel exists until its tab is chosen, and each choice creates it afresh.
  const [selected, setSelected] = useState<(typeof tabs)[number]["id"] | null>(null);
  const Panel = tabs.find((tab) => tab.id === selected)?.Panel;
  // The live view mounts while boot is still opening the library: the panels load after it.
  const [ready, setReady] = useState(false);
  useEffect(() => {
    const wait = waitForBootReady();
    wait.ready.then(() => setReady(true));
    return () => wait.cancel();
  }, []);
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div role="tablist" aria-label="Herramientas de pantalla" className="grid shrink-0 grid-cols-2 border-b border-white/10">
        {tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            aria-selected={selected === tab.id}
            onClick={() => setSelected(tab.id)}
            className={`border-b-2 px-1 py-2 text-[11px] font-medium transition ${selected === tab.id ? "border-orl-gold text-orl-gold" : "border-transparent text-zinc-500 hover:text-zinc-300"}`}
          >
            {tab.label}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="min-h-0 flex-1 overflow-y-auto p-3">
        {ready && Panel && <Panel />}
      </div>
    </div>
  );
}
