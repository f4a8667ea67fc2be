// The media caches shared by every canvas of one window: images, videos, and which sources each
// canvas is showing. Map order is recency: least recently used first.
import type { Frame, FrameBackground } from "./frame";
import { renderLog } from "./log";
import type { MediaLookups } from "./mediaLookups";

interface ImageEntry {
  image: HTMLImageElement;
  // Resolves when the load attempt settles, loaded or failed; never rejects.
  ready: Promise<void>;
  settled: boolean;
}

export const IMAGES_KEPT = 32;
export const VIDEOS_KEPT = 2;

export const imageCache = new Map<string, ImageEntry>();
export const videoCache = new Map<string, HTMLVideoElement>();
export const inUseSources = new Map<object, Set<string>>();

function touch<V>(map: Map<string, V>, key: string, value: V): void {
  map.delete(key);
  map.set(key, value);
}

function imageEntry(src: string): ImageEntry {
  let entry = imageCache.get(src);
  if (!entry) {
    const image = new Image();
    image.decoding = "async";
    let settle: () => void = () => {};
    const created: ImageEntry = { image, ready: new Promise<void>((resolve) => (settle = resolve)), settled: false };
    image.onload = () => {
      created.settled = true;
      settle();
    };
    image.onerror = () => {
      created.settled = true;
      renderLog(`No se pudo cargar la imagen: ${src}`);
      settle();
    };
    image.src = src;
    entry = created;
  }
  touch(imageCache, src, entry);
  return entry;
}

export function imageUsable(image: HTMLImageElement): boolean {
  return image.complete && image.naturalWidth > 0;
}

export function lookupImage(src: string, repaint: () => void): HTMLImageElement | null {
  const entry = imageEntry(src);
  if (imageUsable(entry.image)) return entry.image;
  // A failed image stays failed while cached; asking for a repaint then would repaint forever.
  if (!entry.settled) entry.ready.then(repaint);
  return null;
}

function videoElement(src: string): HTMLVideoElement {
  let video = videoCache.get(src);
  if (!video) {
    const created = document.createElement("video");
    created.muted = true;
    created.playsInline = true;
    created.preload = "auto";
    // The element loops itself instead of through `loop`. With `loop` the web engine's player
    // loops by segment seeks, and on an MP4 it takes the end of the download for the end of the
    // film: every cycle is cut by the seconds still buffered, and the first play jumps back to 0
    // a few seconds in. Played to its end, it reaches the last frame.
    created.addEventListener("ended", () => playAgainFromStart(created));
    created.addEventListener("error", () => renderLog(`No se pudo cargar el vídeo: ${src}`), { once: true });
    created.src = src;
    video = created;
  }
  touch(videoCache, src, video);
  return video;
}

function startPlaying(video: HTMLVideoElement): void {
  if (!video.paused) return;
  try {
    const started = video.play();
    if (started && typeof started.catch === "function") started.catch(() => {});
  } catch {
    // A refused start is retried at the next lookup.
  }
}

// What a player does at its end in place of `loop`, which cuts an MP4 short in the web engine.
export function playAgainFromStart(video: HTMLVideoElement): void {
  video.currentTime = 0;
  startPlaying(video);
}

export function lookupVideo(src: string): HTMLVideoElement | null {
  const video = videoElement(src);
  startPlaying(video);
  return video.readyState >= 2 ? video : null;
}

// Sends a cached video back to its first frame.
function rewind(src: string): void {
  const video = videoCache.get(src);
  if (!video || video.error || video.currentTime === 0) return;
  try {
    video.currentTime = 0;
  } catch {
    // A video without metadata yet starts from 0 anyway.
  }
}

// Videos that come into a canvas's picture start from their first frame, on every view of the
// window at once, since its canvases share one player per source. A canvas that shows the output
// restarts them always; any other canvas only when no other canvas of the window shows them, so
// cueing what is on air does not move the output.
export function rewindArrivingVideos(owner: object, frame: Frame, shownBefore: readonly Frame[], onAir: boolean): void {
  const videos = (f: Frame) => frameMediaSources(f).filter((source) => source.kind === "video").map((source) => source.src);
  const shown = new Set(shownBefore.flatMap(videos));
  let elsewhere: Set<string> | null = null;
  for (const src of videos(frame)) {
    if (shown.has(src)) continue;
    if (!onAir) {
      elsewhere ??= new Set([...inUseSources].filter(([canvas]) => canvas !== owner).flatMap(([, sources]) => [...sources]));
      if (elsewhere.has(src)) continue;
    }
    rewind(src);
  }
}

// A video that failed to load shows nothing and never will while it is cached: nothing moves.
export function videoFailed(src: string): boolean {
  return !!videoCache.get(src)?.error;
}

export const mediaLookups: MediaLookups = { image: lookupImage, video: lookupVideo };

export interface MediaSource {
  kind: "image" | "video";
  src: string;
}

export function frameMediaSources(frame: Frame): MediaSource[] {
  const sources: MediaSource[] = [];
  const background = frame.background ?? frame.theme?.background;
  if (background && (background.kind === "image" || background.kind === "video")) sources.push({ kind: background.kind, src: background.src });
  if (frame.media) sources.push({ kind: frame.media.kind === "video" ? "video" : "image", src: frame.media.src });
  if (frame.announcement?.image) sources.push({ kind: "image", src: frame.announcement.image.src });
  if (frame.props && frame.branding?.logo) sources.push({ kind: "image", src: frame.branding.logo.src });
  return sources.filter((source) => typeof source.src === "string" && source.src !== "");
}

// What a new frame waits for before it is shown: images still loading and videos without a
// current frame. Each promise settles on success and on failure alike. A video that has failed
// fires no further event, so waiting for it would only cost the full wait every time.
export function frameMediaWaits(frame: Frame): Promise<void>[] {
  const waits: Promise<void>[] = [];
  for (const source of frameMediaSources(frame)) {
    if (source.kind === "image") {
      const entry = imageEntry(source.src);
      if (!imageUsable(entry.image) && !entry.settled) waits.push(entry.ready);
      continue;
    }
    const video = videoElement(source.src);
    startPlaying(video);
    if ((video.readyState >= 2 && !video.seeking) || video.error) continue;
    // A new video waits for its first frame, a rewound one for the frame it went back to.
    waits.push(
      new Promise<void>((resolve) => {
        const events = ["loadeddata", "seeked", "error"];
        const settle = () => {
          events.forEach((type) => video.removeEventListener(type, settle));
          resolve();
        };
        events.forEach((type) => video.addEventListener(type, settle));
      }),
    );
  }
  return waits;
}

export function preloadBackground(background: FrameBackground): void {
  if (background.kind === "image") imageEntry(background.src);
  if (background.kind === "video") startPlaying(videoElement(background.src));
}

function releaseVideo(video: HTMLVideoElement): void {
  try {
    video.pause();
    video.removeAttribute("src");
    video.load();
  } catch {
    // Releasing is best effort.
  }
}

export function pruneMediaCaches(): void {
  const inUse = new Set<string>();
  for (const sources of inUseSources.values()) sources.forEach((src) => inUse.add(src));

  const idleVideos = [...videoCache.keys()].filter((src) => !inUse.has(src));
  for (const src of idleVideos) {
    try {
      videoCache.get(src)?.pause();
    } catch {
      // Pausing is best effort.
    }
  }
  for (const src of idleVideos.slice(0, Math.max(0, idleVideos.length - VIDEOS_KEPT))) {
    releaseVideo(videoCache.get(src)!);
    videoCache.delete(src);
  }

  const idleImages = [...imageCache.keys()].filter((src) => !inUse.has(src));
  for (const src of idleImages.slice(0, Math.max(0, idleImages.length - IMAGES_KEPT))) imageCache.delete(src);
}
