// The live state as far as the service views need it: the published items, the selected item,
// and the preview and live positions.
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

export interface SlidePosition {
  itemId: string;
  index: number;
}

// --- Overlays, themes and branding (interim until the full live store lands; same names) ---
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

interface OverlayState {
  layers: LiveLayers;
  themes: Record<string, ResolvedTheme>;
  defaultThemeId: string;
  branding: Branding;
  setAlert(request: AlertRequest | null): void;
  setLowerThird(request: LowerThirdRequest | null): void;
  setBranding(branding: Branding): void;
  setThemes(themes: Record<string, ResolvedTheme>, defaultThemeId: string): void;
}

function expiresAt(now: number, durationSec: number | null): number | null {
  return typeof durationSec === "number" && Number.isFinite(durationSec) && durationSec !== 0 ? now + durationSec * 1000 : null;
}

function optionalText(value: string | null | undefined): string | null {
  const trimmed = value?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}
// --- end of the interim overlay part ---

interface LiveState extends OverlayState {
  items: ResolvedItem[];
  selectedItemId: string | null;
  preview: SlidePosition | null;
  live: SlidePosition | null;
  textCleared: boolean;
  liveSince: number;
  syncItems(items: ResolvedItem[], options: { reset: boolean }): void;
  selectItem(itemId: string): void;
}

const firstWithSlides = (items: ResolvedItem[]) => items.find((item) => item.slides.length > 0);

function firstSlideOf(item: ResolvedItem | undefined): SlidePosition | null {
  return item && item.slides.length > 0 ? { itemId: item.id, index: 0 } : null;
}

function keptPreview(items: ResolvedItem[], preview: SlidePosition | null, selected: ResolvedItem | undefined): SlidePosition | null {
  const previewed = preview && items.find((item) => item.id === preview.itemId);
  if (preview && previewed && previewed.slides.length > 0) {
    return { itemId: preview.itemId, index: Math.min(preview.index, previewed.slides.length - 1) };
  }
  return firstSlideOf(selected) ?? firstSlideOf(firstWithSlides(items));
}

export const liveStore = create<LiveState>()((set, get) => ({
  layers: { background: null, media: null, props: null, alerts: null, lowerThird: null },
  themes: {},
  defaultThemeId: "builtin-classic",
  branding: defaultBranding,
  setAlert: (request) => {
    const message = request?.message.trim() ?? "";
    const now = Date.now();
    const alerts = request && message !== "" ? { message, position: request.position, mode: request.mode, startedAt: now, expiresAt: expiresAt(now, request.durationSec) } : null;
    set((state) => ({ layers: { ...state.layers, alerts } }));
  },
  setLowerThird: (request) => {
    const name = request?.name.trim() ?? "";
    const now = Date.now();
    const lowerThird =
      request && name !== ""
        ? { name, role: optionalText(request.role), title: optionalText(request.title), style: request.style, startedAt: now, expiresAt: expiresAt(now, request.durationSec) }
        : null;
    set((state) => ({ layers: { ...state.layers, lowerThird } }));
  },
  setBranding: (branding) => set({ branding }),
  setThemes: (themes, defaultThemeId) => set({ themes, defaultThemeId }),
  items: [],
  selectedItemId: null,
  preview: null,
  live: null,
  textCleared: false,
  liveSince: Date.now(),
  syncItems: (items, { reset }) => {
    if (reset) {
      const selected = firstWithSlides(items) ?? items[0];
      set({
        items,
        selectedItemId: selected?.id ?? null,
        preview: firstSlideOf(selected),
        live: null,
        textCleared: false,
        liveSince: Date.now(),
      });
      return;
    }
    const { selectedItemId, preview, live } = get();
    const kept = items.find((item) => item.id === selectedItemId);
    const selected = kept ?? firstWithSlides(items) ?? items[0];
    set({ items, selectedItemId: selected?.id ?? null, preview: keptPreview(items, preview, selected), live });
  },
  selectItem: (itemId) => {
    const { preview, items } = get();
    const item = items.find((candidate) => candidate.id === itemId);
    set({ selectedItemId: itemId, preview: preview?.itemId === itemId ? preview : firstSlideOf(item) });
  },
}));
