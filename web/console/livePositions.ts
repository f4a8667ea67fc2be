// Positions in the open service's slides: {item, index}, and the slides the announcement loop
// runs through.
import type { ResolvedItem, Slide } from "./itemResolver";

export interface SlidePosition {
  itemId: string;
  index: number;
}

export function samePosition(a: SlidePosition | null, b: SlidePosition | null): boolean {
  if (a === null || b === null) return a === b;
  return a.itemId === b.itemId && a.index === b.index;
}

const itemOf = (items: ResolvedItem[], itemId: string) => items.find((item) => item.id === itemId);

export function slideAt(items: ResolvedItem[], position: SlidePosition | null): Slide | null {
  if (!position) return null;
  return itemOf(items, position.itemId)?.slides[position.index] ?? null;
}

export function validPosition(items: ResolvedItem[], position: SlidePosition | null): SlidePosition | null {
  if (!position) return null;
  const item = itemOf(items, position.itemId);
  if (!item || !Number.isInteger(position.index) || position.index < 0 || position.index >= item.slides.length) return null;
  return position;
}

export function nextPosition(items: ResolvedItem[], position: SlidePosition): SlidePosition | null {
  return validPosition(items, { itemId: position.itemId, index: position.index + 1 });
}

export function loopSlides(items: ResolvedItem[]): SlidePosition[] {
  const positions: SlidePosition[] = [];
  for (const item of items) {
    if (item.kind !== "announcement" && item.kind !== "image") continue;
    item.slides.forEach((_slide, index) => positions.push({ itemId: item.id, index }));
  }
  return positions;
}

export function firstSlideOf(item: ResolvedItem | undefined): SlidePosition | null {
  return item && item.slides.length > 0 ? { itemId: item.id, index: 0 } : null;
}

// A position kept across an edit of the service: gone with its item or its slides, else held
// within the item's slides.
export function clampPosition(items: ResolvedItem[], position: SlidePosition | null): SlidePosition | null {
  if (!position) return null;
  const item = itemOf(items, position.itemId);
  if (!item || item.slides.length === 0) return null;
  return { itemId: item.id, index: Math.min(position.index, item.slides.length - 1) };
}

// Loop intervals: seconds rounded (halves up), held between 3 and 300, in milliseconds.
export function loopIntervalMs(seconds: number): number {
  const rounded = Math.floor(seconds + 0.5);
  const whole = Number.isFinite(rounded) ? rounded : 8;
  return Math.min(300, Math.max(3, whole)) * 1000;
}
