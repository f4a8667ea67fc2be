import { useEffect, type ComponentType } from "react";
import { BiblesScreen } from "../screens/bibles/BiblesScreen";
import { LiveView } from "../screens/live/LiveView";
import { MediaScreen } from "../screens/media/MediaScreen";
import { ServicesScreen } from "../screens/services/ServicesScreen";
import { SettingsScreen } from "../screens/settings/SettingsScreen";
import { SongsScreen } from "../screens/songs/SongsScreen";
import { ThemesScreen } from "../screens/themes/ThemesScreen";
import { ViewErrorBoundary } from "../windows/ViewErrorBoundary";
import { useDisplayStartup, useMenuEvents, useQuitGuard, useStartupWork } from "./consoleEffects";
import { frameSources } from "./frameSources";
import { startLiveServices } from "./liveServices";
import { setShortcutTargets, useGlobalShortcuts } from "./keyHandler";
import { NavRail } from "./NavRail";
import { navStore, type ViewId } from "./navStore";
import { connectServiceSources } from "./serviceSources";
import { StatusFooter } from "./StatusFooter";
import { TitleBar } from "./TitleBar";
import { ToastHost } from "./ToastHost";

// Views of the main area; the others fill in as their modules land. "live" is the LiveView,
// which stays mounted outside this table.
const views: Partial<Record<ViewId, ComponentType>> = {
  bibles: BiblesScreen,
  media: MediaScreen,
  services: ServicesScreen,
  settings: SettingsScreen,
  songs: SongsScreen,
  themes: ThemesScreen,
};

function MainArea() {
  const view = navStore((state) => state.view);
  const View = views[view];
  return (
    <main className="min-h-0 min-w-0 flex-1">
      <ViewErrorBoundary resetKey={view}>{View ? <View /> : null}</ViewErrorBoundary>
      <div data-testid="live-view" className={view === "live" ? "h-full" : "hidden"}>
        <LiveView />
      </div>
    </main>
  );
}

// The key handler acts on the console's current view and on the live store.
setShortcutTargets({ view: () => navStore.getState().view });
connectServiceSources();

export function LiveMasterConsole() {
  const onAir = frameSources((state) => state.onAir);
  const black = frameSources((state) => state.live.black);
  useGlobalShortcuts();
  // The publisher and the live timers run for the console's whole life, whichever view shows.
  useEffect(() => startLiveServices(), []);
  useDisplayStartup();
  useMenuEvents();
  useQuitGuard();
  useStartupWork();
  return (
    <div className="flex h-screen flex-col bg-orl-ink text-zinc-200">
      <ToastHost />
      <TitleBar onAir={onAir} black={black} />
      <div className="flex min-h-0 flex-1">
        <NavRail />
        <MainArea />
      </div>
      <StatusFooter />
    </div>
  );
}
