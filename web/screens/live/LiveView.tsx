// The live view: the song search and the service order on the left, the selected item's slides beside it.
import { LiveServiceHeader } from "../services/LiveServiceHeader";
import { ServiceOrderPanel } from "../services/ServiceOrderPanel";
import { QuickSongSearch } from "../songs/QuickSongSearch";
import { OverlayTools } from "./OverlayTools";
import { SlideGrid } from "./SlideGrid";

export function LiveView() {
  return (
    <div className="flex h-full min-h-0">
      <aside className="flex w-80 shrink-0 flex-col gap-3 border-r border-white/10 p-3">
        <QuickSongSearch />
        <LiveServiceHeader />
        <ServiceOrderPanel />
      </aside>
      <div className="min-w-0 flex-1 overflow-y-auto">
        <SlideGrid />
      </div>
      <aside className="w-80 shrink-0 border-l border-white/10">
        <OverlayTools />
      </aside>
    </div>
  );
}
