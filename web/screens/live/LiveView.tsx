// The live view: the service on the left; Preview, TAKE and Live above the selected item's slides
// in the middle; the output tools on the right.
import { isOnAir } from "../../console/liveFrames";
import { slideAt } from "../../console/livePositions";
import { liveStore } from "../../console/liveStore";
import { FrameCanvas } from "../../renderer/FrameCanvas";
import { LiveServiceHeader } from "../services/LiveServiceHeader";
import { ServiceOrderPanel } from "../services/ServiceOrderPanel";
import { QuickSongSearch } from "../songs/QuickSongSearch";
import { KeyCap } from "./KeyCap";
import { LiveQuickActions } from "./LiveQuickActions";
import { useLiveFrame, usePreviewFrame } from "./liveHooks";
import { MonitorFrame } from "./MonitorFrame";
import { SlideGrid } from "./SlideGrid";
import { ToolsAside } from "./ToolsAside";

function PreviewMonitor() {
  const frame = usePreviewFrame();
  const caption = liveStore((state) => slideAt(state.items, state.preview)?.label ?? "Sin selección");
  return (
    <MonitorFrame tone="preview" title="Preview" caption={caption}>
      <FrameCanvas frame={frame} transitionMs={0} label="Previsualización" />
    </MonitorFrame>
  );
}

function liveCaption(state: ReturnType<typeof liveStore.getState>): string {
  if (state.black) return "NEGRO";
  if (state.loop.running) return "Bucle de anuncios";
  if (state.textCleared) return "Texto limpio";
  return slideAt(state.items, state.live)?.label ?? "En espera";
}

function LiveMonitor() {
  const { frame, transitionMs } = useLiveFrame();
  const caption = liveStore(liveCaption);
  const onAir = liveStore(isOnAir);
  return (
    <MonitorFrame tone="live" title="Live" caption={caption} active={onAir}>
      <FrameCanvas frame={frame} transitionMs={transitionMs} label="Salida en vivo" onAir />
    </MonitorFrame>
  );
}

function TakeButton() {
  const disabled = liveStore((state) => state.preview === null);
  return (
    <button
      type="button"
      title="Enviar Preview a Live (Enter)"
      disabled={disabled}
      onClick={() => liveStore.getState().take()}
      className={[
        "flex w-20 shrink-0 flex-col items-center justify-center gap-2 self-stretch rounded-xl border-2 border-tally-live/60",
        "bg-tally-live/10 text-sm font-black uppercase tracking-[0.14em] text-tally-live transition hover:bg-tally-live/20 disabled:opacity-30",
      ].join(" ")}
    >
      Take
      <span aria-hidden="true" className="text-xl leading-none">
        →
      </span>
      <KeyCap>Enter</KeyCap>
    </button>
  );
}

function SelectedItem() {
  const item = liveStore((state) => state.items.find((candidate) => candidate.id === state.selectedItemId) ?? null);
  return (
    <>
      {item?.notes && (
        <p className="rounded-lg border border-orl-gold/30 bg-orl-gold/5 px-3 py-2 text-xs text-orl-gold">
          <strong>Nota:</strong> {item.notes}
        </p>
      )}
      <SlideGrid item={item} />
    </>
  );
}

// Each column takes its size from the grid alone (size and layout containment), so a change inside
// one, such as a key typed into a panel's field, lays out and repaints that column only. Without it
// every keystroke laid out and repainted the whole window, which costs 60-80 ms a key when drawn in
// software: typed keys then queued up behind the page, and a click could overtake them.
const column = "min-h-0 [contain:size_layout]";

export function LiveView() {
  return (
    <div className="grid h-full min-h-0 grid-cols-[248px_minmax(0,1fr)_232px] min-[1280px]:grid-cols-[300px_minmax(0,1fr)_272px]">
      <aside className={`${column} flex flex-col gap-3 border-r border-white/10 p-3`}>
        <LiveQuickActions />
        <QuickSongSearch />
        <LiveServiceHeader />
        <ServiceOrderPanel />
      </aside>
      <div className={`${column} grid-pattern flex flex-col gap-4 overflow-y-auto p-4`}>
        <div className="flex items-stretch gap-3">
          <PreviewMonitor />
          <TakeButton />
          <LiveMonitor />
        </div>
        <SelectedItem />
      </div>
      <aside className={`${column} border-l border-white/10`}>
        <ToolsAside />
      </aside>
    </div>
  );
}
