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

interface MediaRowsState {
  rows: MediaRow[];
  load(): Promise<void>;
}

export const mediaRowsStore = create<MediaRowsState>()((set) => ({
  rows: [],
  load: async () => set({ rows: await mediaApi.list() }),
}));
