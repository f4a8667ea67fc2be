// What keeps the outputs fed while the console runs: the frame publisher and the timers of the
// countdowns, the overlays and the announcement loop. Each one starts with the console root and
// returns the function that stops it.
import type { StoreApi } from "zustand";
import { emit as shellEmit, listen as shellListen } from "../shell";
import { framesEqual, LIVE_FRAME_EVENT, OUTPUT_READY_EVENT, type FrameMessage } from "../renderer/frame";
import { countdownShown, liveFrameOf, liveTransition } from "./liveFrames";
import { liveStore, type LiveState } from "./liveStore";

type Stop = () => void;
type LiveStoreApi = Pick<StoreApi<LiveState>, "getState" | "subscribe">;

export interface PublisherHost {
  emit(event: string, payload: unknown): Promise<unknown>;
  listen(event: string, handler: () => void): Promise<() => void>;
}

const defaultHost: PublisherHost = { emit: shellEmit, listen: shellListen };
const ignore = () => {};

// Broadcasts the live frame on every change that alters it. A change that leaves the picture as
// it was (a cue, a selection, a countdown ticking only in preview) sends nothing: the outputs
// already show that picture. A window that reports ready gets the latest message at once.
export function framePublisher(store: LiveStoreApi = liveStore, host: PublisherHost = defaultHost): Stop {
  let latest: FrameMessage | null = null;
  const send = (message: FrameMessage) => void host.emit(LIVE_FRAME_EVENT, message).catch(ignore);
  const publish = (state: LiveState) => {
    const frame = liveFrameOf(state);
    if (latest && framesEqual(latest.frame, frame)) return;
    latest = { frame, transitionMs: liveTransition(state) };
    send(latest);
  };
  publish(store.getState());
  const unsubscribe = store.subscribe(publish);
  let active = true;
  let unlisten: (() => void) | null = null;
  host
    .listen(OUTPUT_READY_EVENT, () => latest && send(latest))
    .then((stop) => (active ? (unlisten = stop) : stop()), ignore);
  return () => {
    active = false;
    unsubscribe();
    unlisten?.();
  };
}

// Ticks the store's clock once a second while a countdown is live or in preview.
export function countdownTicker(store: LiveStoreApi = liveStore): Stop {
  let timer: ReturnType<typeof setInterval> | null = null;
  const follow = (state: LiveState) => {
    const shown = countdownShown(state);
    if (shown && timer === null) {
      timer = setInterval(() => store.getState().tick(Date.now()), 1000);
      state.tick(Date.now());
    } else if (!shown && timer !== null) {
      clearInterval(timer);
      timer = null;
    }
  };
  const unsubscribe = store.subscribe(follow);
  follow(store.getState());
  return () => {
    unsubscribe();
    if (timer !== null) clearInterval(timer);
  };
}

// One one-shot timer per overlay, set for the overlay's expiry; it clears the overlay only when
// the one on air still has that expiry.
export function overlayExpiry(store: LiveStoreApi = liveStore): Stop {
  const layers = ["alerts", "lowerThird"] as const;
  const timers = new Map<(typeof layers)[number], { expiresAt: number | null; timer: ReturnType<typeof setTimeout> | null }>();
  const follow = (state: LiveState) => {
    for (const layer of layers) {
      const expiresAt = state.layers[layer]?.expiresAt ?? null;
      const current = timers.get(layer);
      if (current && current.expiresAt === expiresAt) continue;
      if (current?.timer) clearTimeout(current.timer);
      const timer =
        expiresAt === null
          ? null
          : setTimeout(() => {
              if (store.getState().layers[layer]?.expiresAt === expiresAt) store.getState().clearLayer(layer);
            }, Math.max(0, expiresAt - Date.now()));
      timers.set(layer, { expiresAt, timer });
    }
  };
  const unsubscribe = store.subscribe(follow);
  follow(store.getState());
  return () => {
    unsubscribe();
    for (const { timer } of timers.values()) if (timer) clearTimeout(timer);
  };
}

// Steps the loop every interval while it runs; a new interval starts a full new period.
export function loopTimer(store: LiveStoreApi = liveStore): Stop {
  let timer: ReturnType<typeof setInterval> | null = null;
  let runningAt: number | null = null;
  const follow = (state: LiveState) => {
    const want = state.loop.running ? state.loop.intervalMs : null;
    if (want === runningAt) return;
    if (timer !== null) clearInterval(timer);
    timer = want === null ? null : setInterval(() => store.getState().loopStep(), want);
    runningAt = want;
  };
  const unsubscribe = store.subscribe(follow);
  follow(store.getState());
  return () => {
    unsubscribe();
    if (timer !== null) clearInterval(timer);
  };
}

export function startLiveServices(store: LiveStoreApi = liveStore, host: PublisherHost = defaultHost): Stop {
  const stops = [framePublisher(store, host), countdownTicker(store), overlayExpiry(store), loopTimer(store)];
  return () => stops.forEach((stop) => stop());
}
