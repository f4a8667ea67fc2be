// How the painter reaches media: only through these two lookups, which answer from the caches and
// at most start a load. The canvas module provides the real ones.
export interface MediaLookups {
  // A usable image, or null after arranging for `repaint` when its load attempt settles.
  image(src: string, repaint: () => void): HTMLImageElement | null;
  // A playing video that has a current frame, or null.
  video(src: string): HTMLVideoElement | null;
}
