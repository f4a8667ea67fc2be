// The projection order as the chip editor shows and changes it.
import type { LyricBlock } from "../../console/songApi";
import { blockCode } from "../../console/songListStore";

export const naturalOrder = (sections: LyricBlock[]) => sections.map(blockCode);

export function shownOrder(sections: LyricBlock[], order: string[]): string[] {
  const codes = new Set(naturalOrder(sections));
  return (order.length > 0 ? order : naturalOrder(sections)).filter((code) => codes.has(code));
}

export function withoutEntry(order: string[], index: number): string[] {
  return order.filter((_, at) => at !== index);
}

// The dragged entry lands at the index of the chip it was dropped on.
export function movedEntry(order: string[], from: number, to: number): string[] {
  const next = order.slice();
  const [entry] = next.splice(from, 1);
  next.splice(to, 0, entry);
  return next;
}
