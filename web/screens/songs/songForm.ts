// The song editor's form: every field as typed, and the conversions to and from the library.
import { buildSongSlides, type Slide } from "../../console/itemResolver";
import type { EditableSong, LyricBlock, SongInput } from "../../console/songApi";
import { blockCode } from "../../console/songListStore";

export interface SongForm {
  title: string;
  altTitle: string;
  authors: string;
  copyright: string;
  ccli: string;
  key: string;
  bpm: string;
  tags: string;
  notes: string;
  lyrics: string;
  verseOrder: string[];
}

export const emptyForm: SongForm = {
  title: "",
  altTitle: "",
  authors: "",
  copyright: "",
  ccli: "",
  key: "",
  bpm: "",
  tags: "",
  notes: "",
  lyrics: "",
  verseOrder: [],
};

export function formFromSong(song: EditableSong): SongForm {
  return {
    title: song.title,
    altTitle: song.altTitle ?? "",
    authors: song.author ?? "",
    copyright: song.copyright ?? "",
    ccli: song.ccli ?? "",
    key: song.key ?? "",
    bpm: song.bpm === null || song.bpm === undefined ? "" : String(song.bpm),
    tags: song.tags.join(", "),
    notes: song.notes ?? "",
    lyrics: song.lyrics,
    verseOrder: song.verseOrder,
  };
}

const optional = (text: string) => (text.trim() === "" ? null : text.trim());
const commaList = (text: string) =>
  text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");

export function formToInput(form: SongForm): SongInput {
  const bpm = /^\d+/.exec(form.bpm);
  return {
    title: form.title.trim(),
    altTitle: optional(form.altTitle),
    authors: commaList(form.authors),
    copyright: optional(form.copyright),
    ccli: optional(form.ccli),
    key: optional(form.key),
    bpm: bpm ? Number(bpm[0]) : null,
    tags: commaList(form.tags),
    notes: optional(form.notes),
    lyrics: form.lyrics,
    verseOrder: form.verseOrder,
  };
}

export function sameForm(a: SongForm, b: SongForm): boolean {
  for (const field of Object.keys(emptyForm) as (keyof SongForm)[]) {
    if (field === "verseOrder") continue;
    if (a[field] !== b[field]) return false;
  }
  return a.verseOrder.length === b.verseOrder.length && a.verseOrder.every((code, index) => code === b.verseOrder[index]);
}

// The BPM field keeps digits only, at most three.
export const bpmDigits = (text: string) => text.replace(/\D/g, "").slice(0, 3);

// The stored order reduced to sections that exist; empty means the sections' natural order.
export function previewSlides(sections: LyricBlock[], verseOrder: string[]): Slide[] {
  const codes = new Set(sections.map(blockCode));
  return buildSongSlides(
    "preview",
    sections,
    verseOrder.filter((code) => codes.has(code)),
  );
}
