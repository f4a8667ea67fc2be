// The frames of the live state, built once per change of the store's state.
import { useMemo } from "react";
import { buildPreviewFrame, liveFrameOf, liveTransition } from "../../console/liveFrames";
import { liveStore } from "../../console/liveStore";

export function useLiveFrame() {
  const state = liveStore();
  return useMemo(() => ({ frame: liveFrameOf(state), transitionMs: liveTransition(state) }), [state]);
}

export function usePreviewFrame() {
  const state = liveStore();
  return useMemo(() => buildPreviewFrame(state), [state]);
}
