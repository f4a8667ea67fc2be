// Turns one service item into what the console presents: a title, a subtitle and its slides.
import { errorMessage } from "../windows/ipc";
import { bibleApi } from "./bibleApi";
import { fileUrl, mediaApi, thumbnailUrl, type MediaRow } from "./mediaApi";
import type { AnnouncementLayout, CountdownTarget, ItemKind, ItemPayload, ItemRecord } from "./serviceItems";
import { songApi, type BlockKind, type LyricBlock } from "./songApi";
import { blockCode, blockLabel } from "./songListStore";

export interface FrameMedia {
  kind: "image" | "video";
  src: string;
  fit: "cover";
}

export interface PropsOverlay {
  kind: "logo";
}

export interface SlideAnnouncement {
  title: string;
  body: string;
  image: { src: string } | null;
  layout: AnnouncementLayout;
}

export interface Slide {
  id: string;
  kind: string;
  label: string;
  lines: string[];
  reference?: string;
  media?: FrameMedia | null;
  // The picture of an image or video slide's card: the medium's thumbnail (an image without one
  // shows its file; a video without one has none).
  thumbnail?: string;
  props?: PropsOverlay | null;
  countdown?: CountdownTarget;
  announcement?: SlideAnnouncement;
}

export interface ResolvedItem {
  id: string;
  kind: ItemKind;
  title: string;
  subtitle?: string;
  slides: Slide[];
  warning?: string;
  notes?: string;
  themeId?: string;
}

export type MediaIndex = Map<number, MediaRow>;

// The song repository's text for an id that names no row.
const NO_ROWS = "Query returned no rows";
const MEDIA_GONE = "El archivo ya no está en la biblioteca de medios.";

export function splitSlideBreaks(lines: string[]): string[][] {
  const parts: string[][] = [[]];
  for (const line of lines) {
    if (line.trim() === "---") parts.push([]);
    else parts[parts.length - 1].push(line);
  }
  return parts.filter((part) => part.length > 0);
}

export function buildSongSlides(key: string, blocks: LyricBlock[], verseOrder: string[]): Slide[] {
  const byCode = new Map<string, LyricBlock>();
  for (const block of blocks) byCode.set(blockCode(block), block);
  const order = verseOrder.length > 0 ? verseOrder : blocks.map(blockCode);
  const slides: Slide[] = [];
  order.forEach((code, position) => {
    const block = byCode.get(code);
    if (!block) return;
    const parts = splitSlideBreaks(block.lines);
    parts.forEach((lines, part) => {
      const counter = parts.length > 1 ? ` (${part + 1}/${parts.length})` : "";
      slides.push({
        id: `song-${key}-${position}-${code}-${part}`,
        kind: block.kind as BlockKind,
        label: blockLabel(block.kind, block.number) + counter,
        lines,
      });
    });
  });
  return slides;
}

export async function loadMediaById(): Promise<MediaIndex> {
  const rows = await mediaApi.list();
  return new Map(rows.map((row) => [row.id, row]));
}

export function refersToMedia(payload: ItemPayload): boolean {
  if (payload.kind === "image" || payload.kind === "video") return true;
  return payload.kind === "announcement" && payload.mediaId !== null && payload.mediaId !== undefined;
}

function missing(kind: ItemKind, title: string, warning: string): Omit<ResolvedItem, "id"> {
  return { kind, title, slides: [], warning };
}

async function resolveSong(uid: string, songId: number): Promise<Omit<ResolvedItem, "id">> {
  try {
    const song = await songApi.get(songId);
    const result: Omit<ResolvedItem, "id"> = { kind: "song", title: song.title, slides: buildSongSlides(uid, song.blocks, song.verseOrder) };
    if (song.author) result.subtitle = song.author;
    return result;
  } catch (error) {
    // Only a song row that is really gone is "no longer in the library"; a library that is not
    // ready, or any other failure, is named by its own text.
    const text = errorMessage(error);
    return missing("song", "Canción no disponible", text === NO_ROWS ? "La canción ya no está en la biblioteca." : text);
  }
}

async function resolveScripture(uid: string, payload: Extract<ItemPayload, { kind: "scripture" }>): Promise<Omit<ResolvedItem, "id">> {
  const { translation, secondary, book, segments, mode } = payload;
  try {
    const passage = await bibleApi.buildScripture({ translation, secondary, book, segments, mode });
    return {
      kind: "scripture",
      title: passage.title,
      subtitle: passage.subtitle,
      slides: passage.slides.map((slide, i) => ({
        id: `${uid}-${i}`,
        kind: "scripture",
        label: slide.label,
        lines: slide.lines,
        reference: slide.reference,
      })),
    };
  } catch {
    return missing("scripture", `Pasaje (${translation})`, `La traducción ${translation} no está instalada o no tiene ese pasaje.`);
  }
}

function resolveMedia(uid: string, kind: "image" | "video", row: MediaRow | undefined): Omit<ResolvedItem, "id"> {
  const label = kind === "image" ? "Imagen" : "Video";
  if (!row) return missing(kind, `${label} no disponible`, MEDIA_GONE);
  const slide: Slide = { id: `${uid}-0`, kind, label: row.name, lines: [], media: { kind: row.kind, src: fileUrl(row), fit: "cover" }, props: null };
  if (row.kind === "image" || row.thumbPath) slide.thumbnail = thumbnailUrl(row);
  return { kind, title: row.name, subtitle: label, slides: [slide] };
}

function resolveAnnouncement(uid: string, payload: Extract<ItemPayload, { kind: "announcement" }>, media: MediaIndex): Omit<ResolvedItem, "id"> {
  const title = payload.title === "" ? "Anuncio" : payload.title;
  const hasImage = payload.mediaId !== null && payload.mediaId !== undefined;
  const row = hasImage ? media.get(payload.mediaId!) : undefined;
  const gone = hasImage && !row;
  const result: Omit<ResolvedItem, "id"> = {
    kind: "announcement",
    title,
    subtitle: "Anuncio",
    slides: [
      {
        id: `${uid}-0`,
        kind: "announcement",
        label: title,
        lines: [],
        announcement: {
          title: payload.title,
          body: payload.body,
          image: row ? { src: fileUrl(row) } : null,
          layout: gone ? "text_only" : payload.layout,
        },
      },
    ],
  };
  if (gone) result.warning = "La imagen del anuncio ya no está en la biblioteca de medios: se muestra solo el texto.";
  return result;
}

async function resolvePayload(uid: string, payload: ItemPayload, media: MediaIndex): Promise<Omit<ResolvedItem, "id">> {
  switch (payload.kind) {
    case "song":
      return resolveSong(uid, payload.songId);
    case "scripture":
      return resolveScripture(uid, payload);
    case "image":
    case "video":
      return resolveMedia(uid, payload.kind, media.get(payload.mediaId));
    case "text":
      return {
        kind: "text",
        title: payload.title,
        slides: payload.slides.map((slide, i) => ({ id: `${uid}-${i}`, kind: "text", label: `Diapositiva ${i + 1}`, lines: slide.lines })),
      };
    case "countdown": {
      const { target } = payload;
      return {
        kind: "countdown",
        title: payload.title,
        subtitle: target.mode === "at" ? `Hasta las ${target.time}` : `${target.minutes} min`,
        slides: [
          { id: `${uid}-0`, kind: "countdown", label: payload.title, lines: payload.message === "" ? [] : [payload.message], countdown: target },
        ],
      };
    }
    case "logo":
      return { kind: "logo", title: "Logo", slides: [{ id: `${uid}-0`, kind: "logo", label: "Logo", lines: [], media: null, props: { kind: "logo" } }] };
    case "blank":
      return {
        kind: "blank",
        title: "En blanco",
        slides: [{ id: `${uid}-0`, kind: "blank", label: "En blanco", lines: [], media: null, props: null }],
      };
    case "header":
      return { kind: "header", title: payload.title, slides: [] };
    case "announcement":
      return resolveAnnouncement(uid, payload, media);
  }
}

export async function resolveServiceItem(item: ItemRecord, media: MediaIndex): Promise<ResolvedItem> {
  const resolved: ResolvedItem = { id: item.uid, ...(await resolvePayload(item.uid, item.payload, media)) };
  const notes = item.overrides?.operatorNotes;
  if (typeof notes === "string" && notes !== "") resolved.notes = notes;
  return resolved;
}
