// The console's record of what is on air: the service's resolved items, the cued and the live
// slide, the layers over the live slide, the black and text-cleared switches, themes, branding,
// the announcement loop and the countdown clock. Every change goes through an action.
import { create } from "zustand";
import {
  defaultBranding,
  type AlertOverlay,
  type Branding,
  type FrameBackground,
  type FrameMedia,
  type LowerThirdOverlay,
  type PropsOverlay,
  type ResolvedTheme,
} from "../renderer/frame";
import type { ResolvedItem } from "./itemResolver";
import {
  clampPosition,
  firstSlideOf,
  loopIntervalMs,
  loopSlides,
  nextPosition,
  samePosition,
  validPosition,
  type SlidePosition,
} from "./livePositions";

export type { SlidePosition } from "./livePositions";

export type LiveLayer = "text" | "media" | "props" | "alerts" | "lowerThird";

export interface LiveLayers {
  background: FrameBackground | null;
  media: FrameMedia | null;
  props: PropsOverlay | null;
  alerts: AlertOverlay | null;
  lowerThird: LowerThirdOverlay | null;
}

export interface AlertRequest {
  message: string;
  position: AlertOverlay["position"];
  mode: AlertOverlay["mode"];
  durationSec: number | null;
}

export interface LowerThirdRequest {
  name: string;
  role?: string | null;
  title?: string | null;
  style: LowerThirdOverlay["style"];
  durationSec: number | null;
}

export interface LiveData {
  items: ResolvedItem[];
  selectedItemId: string | null;
  preview: SlidePosition | null;
  live: SlidePosition | null;
  textCleared: boolean;
  black: boolean;
  layers: LiveLayers;
  themes: Record<string, ResolvedTheme>;
  defaultThemeId: string;
  branding: Branding;
  loop: { running: boolean; intervalMs: number };
  clock: number;
  liveSince: number;
}

export interface LiveActions {
  syncItems(items: ResolvedItem[], options: { reset: boolean }): void;
  tick(now: number): void;
  selectItem(itemId: string): void;
  cue(position: SlidePosition): void;
  take(): void;
  goLive(position: SlidePosition): void;
  step(delta: 1 | -1): void;
  clearLayer(layer: LiveLayer): void;
  clearAll(): void;
  toggleBlack(): void;
  toggleLogo(): void;
  toggleWatermark(): void;
  setAlert(request: AlertRequest | null): void;
  setLowerThird(request: LowerThirdRequest | null): void;
  startLoop(seconds: number): boolean;
  stopLoop(): void;
  setLoopInterval(seconds: number): void;
  loopStep(): void;
  setBranding(branding: Branding): void;
  setBackground(background: FrameBackground | null): void;
  setMedia(media: FrameMedia | null): void;
  setThemes(themes: Record<string, ResolvedTheme>, defaultThemeId: string): void;
}

export type LiveState = LiveData & LiveActions;

export const emptyLayers: LiveLayers = { background: null, media: null, props: null, alerts: null, lowerThird: null };

export function initialLiveData(now: number = Date.now()): LiveData {
  return {
    items: [],
    selectedItemId: null,
    preview: null,
    live: null,
    textCleared: false,
    black: false,
    layers: emptyLayers,
    themes: {},
    defaultThemeId: "builtin-classic",
    branding: defaultBranding,
    loop: { running: false, intervalMs: 8000 },
    clock: now,
    liveSince: now,
  };
}

const firstWithSlides = (items: ResolvedItem[]) => items.find((item) => item.slides.length > 0);

function expiresAt(now: number, durationSec: number | null): number | null {
  return typeof durationSec === "number" && Number.isFinite(durationSec) && durationSec !== 0 ? now + durationSec * 1000 : null;
}

function optionalText(value: string | null | undefined): string | null {
  const trimmed = value?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}

function syncedState(state: LiveData, items: ResolvedItem[], reset: boolean): Partial<LiveData> {
  const first = firstWithSlides(items);
  if (reset) {
    return {
      items,
      selectedItemId: (first ?? items[0])?.id ?? null,
      preview: firstSlideOf(first),
      live: null,
      textCleared: false,
      liveSince: Date.now(),
    };
  }
  const kept = items.find((item) => item.id === state.selectedItemId);
  const selected = kept ?? first ?? items[0];
  const preview = clampPosition(items, state.preview) ?? firstSlideOf(selected) ?? firstSlideOf(first);
  // A live slide whose item left the service keeps its place: an undo that restores the item
  // (with the same uid) shows it again.
  const liveItemKept = state.live !== null && items.some((item) => item.id === state.live!.itemId);
  const live = liveItemKept ? clampPosition(items, state.live) : state.live;
  return { items, selectedItemId: selected?.id ?? null, preview, live };
}

// The live slide moves to a position: what take, goLive, step and loopStep share.
function toAir(items: ResolvedItem[], position: SlidePosition): Partial<LiveData> {
  return { live: position, preview: nextPosition(items, position) ?? position, textCleared: false, liveSince: Date.now() };
}

export const liveStore = create<LiveState>()((set, get) => {
  const setLayers = (patch: Partial<LiveLayers>) => set((state) => ({ layers: { ...state.layers, ...patch } }));
  const goLive = (position: SlidePosition) => {
    const { items, loop } = get();
    const target = validPosition(items, position);
    if (!target) return;
    set({ ...toAir(items, target), selectedItemId: target.itemId, loop: { ...loop, running: false } });
  };
  const loopStep = () => {
    const { items, live, loop } = get();
    const slides = loopSlides(items);
    if (slides.length === 0) {
      set({ loop: { ...loop, running: false } });
      return;
    }
    const at = slides.findIndex((position) => samePosition(position, live));
    const next = slides[(at + 1) % slides.length];
    set({ ...toAir(items, next), selectedItemId: next.itemId });
  };

  return {
    ...initialLiveData(),
    syncItems: (items, { reset }) => set((state) => syncedState(state, items, reset)),
    tick: (now) => set({ clock: now }),
    selectItem: (itemId) => {
      const { preview, items } = get();
      const keep = preview !== null && preview.itemId === itemId;
      set({ selectedItemId: itemId, preview: keep ? preview : validPosition(items, { itemId, index: 0 }) });
    },
    cue: (position) => {
      const target = validPosition(get().items, position);
      if (target) set({ preview: target });
    },
    take: () => {
      const { items, preview, loop } = get();
      if (!preview) return;
      set({ ...toAir(items, preview), black: false, loop: { ...loop, running: false } });
    },
    goLive,
    step: (delta) => {
      const { live, preview } = get();
      const target = live ? { itemId: live.itemId, index: live.index + delta } : preview;
      if (target) goLive(target);
    },
    clearLayer: (layer) => {
      if (layer === "text") set({ textCleared: true });
      else setLayers({ [layer]: null });
    },
    clearAll: () =>
      set((state) => ({
        textCleared: true,
        black: false,
        loop: { ...state.loop, running: false },
        layers: { ...emptyLayers, background: state.layers.background },
      })),
    toggleBlack: () => set((state) => ({ black: !state.black })),
    toggleLogo: () => setLayers({ props: get().layers.props?.kind === "logo" ? null : { kind: "logo" } }),
    toggleWatermark: () => setLayers({ props: get().layers.props?.kind === "watermark" ? null : { kind: "watermark" } }),
    setAlert: (request) => {
      const message = request?.message.trim() ?? "";
      if (!request || message === "") return setLayers({ alerts: null });
      const now = Date.now();
      setLayers({
        alerts: { message, position: request.position, mode: request.mode, startedAt: now, expiresAt: expiresAt(now, request.durationSec) },
      });
    },
    setLowerThird: (request) => {
      const name = request?.name.trim() ?? "";
      if (!request || name === "") return setLayers({ lowerThird: null });
      const now = Date.now();
      setLayers({
        lowerThird: {
          name,
          role: optionalText(request.role),
          title: optionalText(request.title),
          style: request.style,
          startedAt: now,
          expiresAt: expiresAt(now, request.durationSec),
        },
      });
    },
    startLoop: (seconds) => {
      if (loopSlides(get().items).length === 0) return false;
      set({ loop: { running: true, intervalMs: loopIntervalMs(seconds) } });
      loopStep();
      return true;
    },
    stopLoop: () => set((state) => ({ loop: { ...state.loop, running: false } })),
    setLoopInterval: (seconds) => set((state) => ({ loop: { ...state.loop, intervalMs: loopIntervalMs(seconds) } })),
    loopStep,
    setBranding: (branding) => set({ branding }),
    setBackground: (background) => setLayers({ background }),
    setMedia: (media) => setLayers({ media }),
    setThemes: (themes, defaultThemeId) => set({ themes, defaultThemeId }),
  };
});
