// The Bibles screen's state: installed translations, the current and parallel one, the current
// translation's books, the chosen passage and how the passage panel cuts it into slides.
import { create } from "zustand";
import { bibleApi, type BibleBook, type BibleTranslationInfo } from "./bibleApi";
import type { Segment, SliceMode } from "./serviceItems";

export interface BibleSelection {
  book: number;
  segments: Segment[];
}

export interface BiblePrefs {
  translation?: string;
  secondary?: string | null;
  mode?: SliceMode;
}

export const BIBLE_PREFS_KEY = "orlenta.bible.prefs";
export const DEFAULT_MODE: SliceMode = { kind: "verses", count: 2 };

export function readBiblePrefs(): BiblePrefs {
  try {
    const text = localStorage.getItem(BIBLE_PREFS_KEY);
    if (text === null) return {};
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as BiblePrefs) : {};
  } catch {
    return {};
  }
}

// A stored mode is outside input: only a well-formed one is taken.
function storedMode(mode: unknown): SliceMode | null {
  if (!mode || typeof mode !== "object") return null;
  const value = mode as Record<string, unknown>;
  if (value.kind === "verses" && Number.isInteger(value.count) && (value.count as number) > 0) return { kind: "verses", count: value.count as number };
  if (value.kind === "length" && Number.isInteger(value.maxChars) && (value.maxChars as number) > 0) return { kind: "length", maxChars: value.maxChars as number };
  return null;
}

interface BibleState {
  translations: BibleTranslationInfo[];
  loaded: boolean;
  translation: string | null;
  secondary: string | null;
  books: BibleBook[];
  selection: BibleSelection | null;
  mode: SliceMode;
  loadTranslations(): Promise<void>;
  setTranslation(code: string): Promise<void>;
  setSecondary(code: string | null): void;
  select(selection: BibleSelection | null): void;
  setMode(mode: SliceMode): void;
}

export function writeBiblePrefs(state: Pick<BibleState, "translation" | "secondary" | "mode">): void {
  const prefs: BiblePrefs = { secondary: state.secondary, mode: state.mode };
  if (state.translation !== null) prefs.translation = state.translation;
  try {
    localStorage.setItem(BIBLE_PREFS_KEY, JSON.stringify(prefs));
  } catch {
    // A full or unavailable storage only loses the preference.
  }
}

export const bibleStore = create<BibleState>()((set, get) => ({
  translations: [],
  loaded: false,
  translation: null,
  secondary: null,
  books: [],
  selection: null,
  mode: storedMode(readBiblePrefs().mode) ?? DEFAULT_MODE,

  loadTranslations: async () => {
    const list = await bibleApi.translations();
    const prefs = readBiblePrefs();
    const installed = (code: unknown): code is string => typeof code === "string" && list.some((row) => row.code === code);
    const state = get();
    const current = installed(state.translation) ? state.translation : installed(prefs.translation) ? prefs.translation : (list[0]?.code ?? null);
    const wanted = state.secondary ?? prefs.secondary ?? null;
    const secondary = installed(wanted) && wanted !== current ? wanted : null;
    set({
      translations: [...list],
      loaded: true,
      secondary,
      ...(current !== state.translation ? { selection: null } : {}),
    });
    if (current !== null) await get().setTranslation(current);
    else set({ translation: null, books: [], selection: null });
  },

  setTranslation: async (code) => {
    const books = await bibleApi.books(code);
    const { secondary, selection } = get();
    set({
      translation: code,
      books,
      secondary: secondary === code ? null : secondary,
      selection: selection && books.some((book) => book.book === selection.book) ? selection : null,
    });
    writeBiblePrefs(get());
  },

  setSecondary: (code) => {
    set({ secondary: code });
    writeBiblePrefs(get());
  },
  select: (selection) => set({ selection }),
  setMode: (mode) => {
    set({ mode });
    writeBiblePrefs(get());
  },
}));
