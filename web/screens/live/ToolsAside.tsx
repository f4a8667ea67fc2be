// The live view's right-hand column: output control, alerts, lower thirds and the loop, as tabs.
import { useEffect, useState, type ComponentType } from "react";
import { liveStore, type LiveData } from "../../console/liveStore";
import { waitForBootReady } from "../../windows/bootReady";
import { AlertsPanel } from "./AlertsPanel";
import { AnnouncementLoopPanel } from "./AnnouncementLoopPanel";
import { LowerThirdsPanel } from "./LowerThirdsPanel";
import { LiveLayersPanel } from "./LiveLayersPanel";
import { OutputControlPanel } from "./OutputControlPanel";
import { QuickBackgroundPanel } from "./QuickBackgroundPanel";

type TabId = "control" | "alerts" | "titles" | "loop";

function ControlTab() {
  return (
    <div className="flex flex-col gap-5">
      <OutputControlPanel />
      <LiveLayersPanel />
      <QuickBackgroundPanel />
    </div>
  );
}

const overlayPanels: Record<"alerts" | "titles", ComponentType> = { alerts: AlertsPanel, titles: LowerThirdsPanel };

// The overlay panels read the library: the live view mounts while boot is still opening it.
function AfterBoot({ Panel }: { Panel: ComponentType }) {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    const wait = waitForBootReady();
    wait.ready.then(() => setReady(true));
    return () => wait.cancel();
  }, []);
  return ready ? <Panel /> : null;
}

const tabs: { id: TabId; label: string; active(state: LiveData): boolean }[] = [
  { id: "control", label: "Control", active: () => false },
  { id: "alerts", label: "Alertas", active: (state) => state.layers.alerts !== null },
  { id: "titles", label: "Títulos", active: (state) => state.layers.lowerThird !== null },
  { id: "loop", label: "Anuncios", active: (state) => state.loop.running },
];

function TabPanel({ tab }: { tab: TabId }) {
  if (tab === "control") return <ControlTab />;
  if (tab === "loop") return <AnnouncementLoopPanel />;
  return <AfterBoot key={tab} Panel={overlayPanels[tab]} />;
}

export function ToolsAside() {
  const [selected, setSelected] = useState<TabId>("control");
  const marks = liveStore((state) => tabs.map((tab) => tab.active(state)).join());
  const marked = marks.split(",");
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div role="tablist" aria-label="Herramientas de pantalla" className="grid shrink-0 grid-cols-4 border-b border-white/10">
        {tabs.map((tab, i) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            id={`tools-tab-${tab.id}`}
            aria-selected={selected === tab.id}
            aria-controls="tools-panel"
            onClick={() => setSelected(tab.id)}
            className={`relative flex items-center justify-center gap-1 border-b-2 px-1 py-2 text-[11px] font-medium transition ${
              selected === tab.id ? "border-orl-gold text-orl-gold" : "border-transparent text-zinc-500 hover:text-zinc-300"
            }`}
          >
            {tab.label}
            {marked[i] === "true" && <span role="img" aria-label="activo" className="h-1.5 w-1.5 animate-tally rounded-full bg-tally-live" />}
          </button>
        ))}
      </div>
      <div id="tools-panel" role="tabpanel" aria-labelledby={`tools-tab-${selected}`} className="min-h-0 flex-1 overflow-y-auto p-3">
        <TabPanel tab={selected} />
      </div>
    </div>
  );
}
