// The media library commands, the file URLs of a medium, and the store of every medium that
// other screens read (quick backgrounds, themes, service items).
import { create } from "zustand";
import { convertFileSrc } from "../shell";
import { invokeCommand, ProgressChannel } from "../windows/ipc";

export interface MediaRecord {
  id: number;
  kind: "image" | "video";
  name: string;
  path: string;
  thumbPath: string | null;
  width: number | null;
  height: number | null;
  sizeBytes: number;
  folderId: number | null;
  tags: string[];
  createdAt: number;
}
export type MediaRow = MediaRecord;

export interface MediaQuery {
  text?: string | null;
  folderId?: number | null;
  unfiled?: boolean;
  tag?: string | null;
  kind?: "image" | "video" | null;
}

export interface MediaFolder {
  id: number;
  name: string;
  count: number;
}

export interface MediaTagCount {
  tag: string;
  media: number;
}

export interface MediaUsage {
  services: string[];
  themes: string[];
}

export interface MediaUpdate {
  name: string;
  folderId: number | null;
  tags: string[];
}

export interface MediaImportReport {
  added: MediaRecord[];
  duplicates: MediaRecord[];
  failed: { name: string; reason: string }[];
}

export interface ImportProgress {
  done: number;
  total: number;
}

export const mediaApi = {
  list: (query: MediaQuery = {}) => invokeCommand<MediaRecord[]>("list_media", { query }),
  import: (paths: string[], folderId: number | null, onProgress: (progress: ImportProgress) => void) =>
    invokeCommand<MediaImportReport>("import_media", { paths, folderId, onProgress: new ProgressChannel(onProgress) }),
  update: (id: number, change: MediaUpdate) => invokeCommand<MediaRecord>("update_media", { id, change }),
  usage: (id: number) => invokeCommand<MediaUsage>("media_usage", { id }),
  remove: (id: number) => invokeCommand<null>("delete_media", { id }),
  folders: () => invokeCommand<MediaFolder[]>("list_media_folders"),
  createFolder: (name: string) => invokeCommand<MediaFolder>("create_media_folder", { name }),
  renameFolder: (id: number, name: string) => invokeCommand<null>("rename_media_folder", { id, name }),
  deleteFolder: (id: number) => invokeCommand<null>("delete_media_folder", { id }),
  tags: () => invokeCommand<MediaTagCount[]>("list_media_tags"),
};

export function fileUrl(row: Pick<MediaRecord, "path" | "kind">): string {
  return convertFileSrc(row.path, row.kind);
}

// The thumbnail (a picture), or the file itself when the medium has none.
export function thumbnailUrl(row: Pick<MediaRecord, "path" | "kind" | "thumbPath">): string {
  return row.thumbPath ? convertFileSrc(row.thumbPath) : fileUrl(row);
}

export const IMAGE_EXTENSIONS = ["png", "jpg", "jpeg", "webp", "gif", "bmp"];
export const VIDEO_EXTENSIONS = ["mp4", "webm", "mov", "m4v"];

interface MediaRowsState {
  rows: MediaRecord[];
  // Grows by one with every refresh, so screens can tell that the library changed.
  version: number;
  refresh(): Promise<void>;
  // The same listing under the name the first callers used.
  load(): Promise<void>;
}

export const mediaRowsStore = create<MediaRowsState>()((set, get) => ({
  rows: [],
  version: 0,
  refresh: async () => {
    const rows = await mediaApi.list({});
    // An answer that is not a list leaves the rows as they were.
    set((state) => ({ rows: Array.isArray(rows) ? rows : state.rows, version: state.version + 1 }));
  },
  load: () => get().refresh(),
}));
