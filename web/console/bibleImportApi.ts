// The Bible import commands: what a file holds, and storing it as a translation with progress.
import { invokeCommand, ProgressChannel } from "../windows/ipc";

export type BibleFormat = "osis" | "zefania" | "usfx" | "open_song" | "open_lp";

export interface BibleMeta {
  code: string;
  name: string;
  language: string;
  copyright: string | null;
}

export interface BibleDetection {
  format: BibleFormat;
  meta: BibleMeta;
  books: number;
  verses: number;
}

export interface BibleImportReport {
  code: string;
  books: number;
  verses: number;
}

export interface BibleImportProgress {
  done: number;
  total: number;
}

export const bibleImportApi = {
  detectImport: (path: string) => invokeCommand<BibleDetection>("detect_bible_import", { path }),
  importBible: (path: string, meta: BibleMeta, onProgress: (progress: BibleImportProgress) => void) =>
    invokeCommand<BibleImportReport>("import_bible", {
      path,
      meta,
      onProgress: new ProgressChannel<BibleImportProgress>(onProgress),
    }),
};
