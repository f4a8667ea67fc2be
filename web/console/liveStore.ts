// The live state as far as the service views need it: the published items, the selected item,
// and the preview and live positions.
import { create } from "zustand";
import type { ResolvedItem } from "./itemResolver";

export interface SlidePosition {
  itemId: string;
  index: number;
}

interface LiveState {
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
