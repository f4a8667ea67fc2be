// The Bible commands, one wrapper each.
import { invokeCommand } from "../windows/ipc";
import { bibleImportApi } from "./bibleImportApi";
import type { Segment, SliceMode } from "./serviceItems";

export interface BibleTranslationInfo {
  code: string;
  name: string;
  language: string;
  copyright: string | null;
  sourceFormat: string | null;
  books: number;
  verses: number;
}

export interface BibleBook {
  book: number;
  name: string;
  abbrev: string;
  testament: "OT" | "NT";
  chapters: { chapter: number; verses: number }[];
}

export interface BibleVerse {
  chapter: number;
  verse: number;
  text: string;
}

export interface BibleHit {
  id: number;
  translation: string;
  book: number;
  chapter: number;
  verse: number;
  snippet: string;
  rank: number;
}

export type BibleSearchResult =
  | { kind: "reference"; book: number; bookName: string; label: string; segments: Segment[]; verses: BibleVerse[] }
  | { kind: "text"; hits: BibleHit[]; hint: string | null };

export interface ScriptureRequest {
  translation: string;
  secondary: string | null;
  book: number;
  segments: Segment[];
  mode: SliceMode;
}

export interface ScripturePassage {
  title: string;
  subtitle: string;
  slides: { label: string; lines: string[]; reference: string }[];
}

export const SEARCH_LIMIT = 50;

export const bibleApi = {
  translations: () => invokeCommand<BibleTranslationInfo[]>("list_bible_translations"),
  deleteTranslation: (code: string) => invokeCommand<void>("delete_bible_translation", { code }),
  books: (translation: string) => invokeCommand<BibleBook[]>("list_bible_books", { translation }),
  verses: (translation: string, book: number, segments: Segment[]) =>
    invokeCommand<BibleVerse[]>("get_bible_verses", { translation, book, segments }),
  search: (translation: string, input: string) => invokeCommand<BibleSearchResult>("bible_search", { translation, input, limit: SEARCH_LIMIT }),
  buildScripture: (request: ScriptureRequest) => invokeCommand<ScripturePassage>("build_scripture", { request }),
  ...bibleImportApi,
};
