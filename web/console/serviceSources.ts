// Feeds the console frame (title bar, footer, quit guard, undo keys) from the service and live
// stores.
import { frameSources } from "./frameSources";
import { setShortcutTargets } from "./keyHandler";
import { liveStore } from "./liveStore";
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
  liveStore.subscribe((state) => {
    const { live } = frameSources.getState();
    if (live.items !== state.items || live.live !== state.live) frameSources.setState({ live: { ...live, items: state.items, live: state.live } });
  });
  frameSources.setState({ flush: () => serviceStore.getState().flush() });
  setShortcutTargets({ service: () => serviceStore.getState() });
  sync();
}
