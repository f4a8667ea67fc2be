// Feeds the console frame (title bar, footer, quit guard, live and undo keys) from the service
// and live stores.
import { frameSources } from "./frameSources";
import { setShortcutTargets } from "./keyHandler";
import { isOnAir } from "./liveFrames";
import { liveStore, type LiveState } from "./liveStore";
import { serviceStore } from "./serviceStore";

let connected = false;

export function connectServiceSources(): void {
  if (connected) return;
  connected = true;
  const sync = () => {
    const { draft, saveStatus, saveError } = serviceStore.getState();
    frameSources.setState({ serviceName: draft?.name ?? null, saveStatus, saveError });
  };
  serviceStore.subscribe(sync);
  const syncLive = (state: LiveState) => {
    const { live, onAir } = frameSources.getState();
    const next = {
      items: state.items,
      live: state.live,
      black: state.black,
      alertShown: state.layers.alerts !== null,
      lowerThirdShown: state.layers.lowerThird !== null,
      loopRunning: state.loop.running,
    };
    const changed = (Object.keys(next) as (keyof typeof next)[]).some((key) => live[key] !== next[key]);
    const nowOnAir = isOnAir(state);
    if (changed || onAir !== nowOnAir) frameSources.setState({ live: changed ? next : live, onAir: nowOnAir });
  };
  liveStore.subscribe(syncLive);
  frameSources.setState({ flush: () => serviceStore.getState().flush(), isOnAirNow: () => isOnAir(liveStore.getState()) });
  setShortcutTargets({ service: () => serviceStore.getState(), live: () => liveStore.getState() });
  sync();
  syncLive(liveStore.getState());
}
