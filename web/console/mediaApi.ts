// What the services use of the media library: the listing, file URLs and the rows store.
import { create } from "zustand";
import { convertFileSrc } from "../shell";
import { invokeCommand } from "../windows/ipc";

export interface MediaRow {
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

export const mediaApi = {
  list: (query: Record<string, unknown> = {}) => invokeCommand<MediaRow[]>("list_media", { query }),
};

export function fileUrl(row: Pick<MediaRow, "path">): string {
  return convertFileSrc(row.path);
}

// The thumbnail's address, or the file's when the row has none.
export function thumbnailUrl(row: Pick<MediaRow, "path" | "thumbPath">): string {
  return convertFileSrc(row.thumbPath ?? row.path);
}

interface MediaRowsState {
  rows: MediaRow[];
  // Raised by every refresh, so that whoever follows the rows can publish again.
  version: number;
  load(): Promise<void>;
  refresh(): Promise<void>;
}

export const mediaRowsStore = create<MediaRowsState>()((set) => ({
  rows: [],
  version: 0,
  load: async () => set({ rows: await mediaApi.list() }),
  refresh: async () => {
    const rows = await mediaApi.list();
    set((state) => ({ rows: Array.isArray(rows) ? rows : state.rows, version: state.version + 1 }));
  },
}));
