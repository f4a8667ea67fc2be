// The song commands, one method per command. Results and failures pass through unchanged.
import { invokeCommand, ProgressChannel } from "../windows/ipc";

export type BlockKind = "verse" | "pre_chorus" | "chorus" | "bridge" | "tag" | "intro" | "ending" | "other";
export type SongSort = "relevance" | "title" | "recent" | "author";

export interface LyricBlock {
  kind: BlockKind;
  number: number;
  lines: string[];
}

export interface SongListRow {
  id: number;
  title: string;
  author: string | null;
  ccli: string | null;
  key: string | null;
  bpm: number | null;
  tags: string[];
  updatedAt: number;
  snippet: string | null;
}

export interface SongTagCount {
  tag: string;
  songs: number;
}

export interface Song {
  id: number;
  title: string;
  altTitle: string | null;
  author: string | null;
  copyright: string | null;
  ccli: string | null;
  key: string | null;
  bpm: number | null;
  tags: string[];
  notes: string | null;
  verseOrder: string[];
  blocks: LyricBlock[];
}

export interface EditableSong extends Song {
  lyrics: string;
}

export interface SongInput {
  title: string;
  altTitle: string | null;
  authors: string[];
  copyright: string | null;
  ccli: string | null;
  key: string | null;
  bpm: number | null;
  tags: string[];
  notes: string | null;
  lyrics: string;
  verseOrder: string[];
}

export interface DuplicateCandidate {
  id: number;
  title: string;
  reason: "same_lyrics" | "same_title";
}

export interface SongListQuery {
  text: string | null;
  tag: string | null;
  sort: SongSort;
  limit?: number;
}

export interface ImportProgress {
  done: number;
  total: number;
}

export type SongSource = "native" | "open_lp" | "open_lyrics" | "easy_worship";

export interface ImportFailure {
  title: string;
  reason: string;
}

export interface SongImportReport {
  source: SongSource;
  total: number;
  imported: number;
  duplicates: number;
  failures: ImportFailure[];
}

export interface OpenLyricsExport {
  exported: number;
  dir: string;
  failed: string[];
}

function progressChannel(onProgress: (progress: ImportProgress) => void): ProgressChannel<ImportProgress> {
  const channel = new ProgressChannel<ImportProgress>();
  channel.onmessage = onProgress;
  return channel;
}

export const songApi = {
  list: (query: SongListQuery) => invokeCommand<SongListRow[]>("list_songs", { query }),
  count: () => invokeCommand<number>("count_songs"),
  tags: () => invokeCommand<SongTagCount[]>("list_song_tags"),
  get: (id: number) => invokeCommand<Song>("get_song", { id }),
  getEditable: (id: number) => invokeCommand<EditableSong>("get_song_editable", { id }),
  parseLyrics: (text: string) => invokeCommand<LyricBlock[]>("parse_lyrics", { text }),
  save: (id: number | null, input: SongInput) => invokeCommand<number>("save_song", { id, input }),
  duplicate: (id: number) => invokeCommand<number>("duplicate_song", { id }),
  remove: (id: number) => invokeCommand<null>("delete_song", { id }),
  findDuplicates: (title: string, lyrics: string, excludeId: number | null) =>
    invokeCommand<DuplicateCandidate[]>("find_song_duplicates", { title, lyrics, excludeId }),
  detectImport: (path: string) => invokeCommand<{ source: SongSource }>("detect_import", { path }),
  importLibrary: (path: string, onProgress: (progress: ImportProgress) => void) =>
    invokeCommand<SongImportReport>("import_library", { path, onProgress: progressChannel(onProgress) }),
  exportOpenLyrics: (ids: number[] | null, dir: string, onProgress: (progress: ImportProgress) => void) =>
    invokeCommand<OpenLyricsExport>("export_songs_openlyrics", { ids, dir, onProgress: progressChannel(onProgress) }),
};
