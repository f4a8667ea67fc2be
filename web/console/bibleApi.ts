// What the services use of the Bibles: passage building and the installed translations.
import { create } from "zustand";
import { invokeCommand } from "../windows/ipc";
import { bibleImportApi } from "./bibleImportApi";
import type { Segment, SliceMode } from "./serviceItems";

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

export const bibleApi = {
  buildScripture: (request: ScriptureRequest) => invokeCommand<ScripturePassage>("build_scripture", { request }),
  ...bibleImportApi,
};

export interface TranslationRow {
  code: string;
  name: string;
}

// `translations` is replaced by a new list on every load; the service store watches for that.
export const bibleStore = create<{ translations: TranslationRow[] }>()(() => ({ translations: [] }));
