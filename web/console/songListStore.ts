// The song library list shared by the song views, and the lyric block vocabulary.
import { create } from "zustand";
import { errorMessage } from "../windows/ipc";
import { songApi, type BlockKind, type LyricBlock, type SongListRow, type SongSort, type SongTagCount } from "./songApi";

export const blockKindLabels: Record<BlockKind, string> = {
  verse: "Estrofa",
  pre_chorus: "Pre-coro",
  chorus: "Coro",
  bridge: "Puente",
  tag: "Tag",
  intro: "Intro",
  ending: "Final",
  other: "Otro",
};

const blockKindLetters: Record<BlockKind, string> = {
  verse: "v",
  pre_chorus: "p",
  chorus: "c",
  bridge: "b",
  tag: "t",
  intro: "i",
  ending: "e",
  other: "o",
};

export function blockLabel(kind: BlockKind, number?: number): string {
  const label = blockKindLabels[kind] ?? blockKindLabels.other;
  return number === undefined ? label : `${label} ${number}`;
}

export function blockCode(block: Pick<LyricBlock, "kind" | "number">): string {
  return `${blockKindLetters[block.kind] ?? "o"}${block.number}`;
}

interface SongListState {
  text: string;
  tag: string | null;
  sort: SongSort;
  rows: SongListRow[];
  tags: SongTagCount[];
  total: number;
  loading: boolean;
  error: string | null;
  version: number;
  setText(text: string): void;
  setTag(tag: string | null): void;
  setSort(sort: SongSort): void;
  refresh(): Promise<void>;
}

// Shared by every list request of the console: only the newest request may change the store.
let listRequest = 0;

const isBlank = (text: string) => text.trim() === "";

function sortForText(previousText: string, text: string, sort: SongSort): SongSort {
  if (!isBlank(text) && isBlank(previousText) && sort === "title") return "relevance";
  if (isBlank(text) && sort === "relevance") return "title";
  return sort;
}

export const songListStore = create<SongListState>()((set, get) => {
  async function reload(): Promise<void> {
    const request = ++listRequest;
    const { text, tag, sort } = get();
    set({ loading: true });
    const trimmed = text.trim();
    try {
      const rows = await songApi.list({
        text: trimmed === "" ? null : trimmed,
        tag,
        sort: sort === "relevance" && trimmed === "" ? "title" : sort,
      });
      if (request === listRequest) set({ rows, error: null, loading: false });
    } catch (error) {
      if (request === listRequest) set({ error: errorMessage(error), loading: false });
    }
  }

  return {
    text: "",
    tag: null,
    sort: "title",
    rows: [],
    tags: [],
    total: 0,
    loading: false,
    error: null,
    version: 0,
    setText: (text) => {
      set((state) => ({ text, sort: sortForText(state.text, text, state.sort) }));
      void reload();
    },
    setTag: (tag) => {
      set({ tag });
      void reload();
    },
    setSort: (sort) => {
      set({ sort });
      void reload();
    },
    refresh: async () => {
      const counts = await Promise.all([songApi.tags(), songApi.count()]).catch(() => null);
      set((state) => (counts ? { tags: counts[0], total: counts[1], version: state.version + 1 } : { version: state.version + 1 }));
      const { tag, tags } = get();
      if (tag !== null && !tags.some((entry) => entry.tag.toLowerCase() === tag.toLowerCase())) set({ tag: null });
      await reload();
    },
  };
});
