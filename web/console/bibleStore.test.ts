import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answerCommands, invoke, resetShellMock } from "../test/shellMock";
import type { BibleBook, BibleTranslationInfo } from "./bibleApi";
import { BIBLE_PREFS_KEY, bibleStore, DEFAULT_MODE, readBiblePrefs } from "./bibleStore";

vi.mock("../shell", () => import("../test/shellMock"));

const initial = bibleStore.getState();
const info = (code: string): BibleTranslationInfo => ({ code, name: `Biblia ${code}`, language: "es", copyright: null, sourceFormat: null, books: 2, verses: 10 });
const book = (number: number): BibleBook => ({ book: number, name: `Libro ${number}`, abbrev: `L${number}`, testament: number > 39 ? "NT" : "OT", chapters: [{ chapter: 1, verses: 5 }] });
const JOHN = { book: 43, segments: [{ chapter: 3, verse: 16, endChapter: 3, endVerse: 16 }] };

// Installed translations and the books each one has; a code missing from `books` fails to load.
let installed: string[] = [];
let booksOf: Record<string, number[]> = {};

const state = () => bibleStore.getState();
const prefs = () => JSON.parse(localStorage.getItem(BIBLE_PREFS_KEY) ?? "null");

describe("bibleStore", () => {
  beforeEach(() => {
    resetShellMock();
    localStorage.clear();
    bibleStore.setState({ ...initial }, true);
    installed = ["RVR", "NVI"];
    booksOf = { RVR: [1, 43], NVI: [1, 43], DHH: [1] };
    answerCommands({
      list_bible_translations: () => installed.map(info),
      list_bible_books: ({ translation }: Record<string, unknown>) =>
        booksOf[translation as string] ? booksOf[translation as string].map(book) : Promise.reject(`No existe la traducción ${translation}`),
    });
  });
  afterEach(() => localStorage.clear());

  it("chooses the first translation without preferences, and the stored ones when they are installed", async () => {
    const cases: { stored: object | string | null; translation: string; secondary: string | null }[] = [
      { stored: null, translation: "RVR", secondary: null },
      { stored: { translation: "NVI", secondary: "RVR" }, translation: "NVI", secondary: "RVR" },
      { stored: { translation: "KJV", secondary: "NVI" }, translation: "RVR", secondary: "NVI" },
      // A stored parallel translation equal to the new current one is dropped.
      { stored: { translation: "GONE", secondary: "RVR" }, translation: "RVR", secondary: null },
      { stored: "{no es json", translation: "RVR", secondary: null },
    ];
    for (const { stored, translation, secondary } of cases) {
      bibleStore.setState({ ...initial }, true);
      localStorage.clear();
      if (stored !== null) localStorage.setItem(BIBLE_PREFS_KEY, typeof stored === "string" ? stored : JSON.stringify(stored));
      await state().loadTranslations();
      expect({ translation: state().translation, secondary: state().secondary }, JSON.stringify(stored)).toEqual({ translation, secondary });
      expect(state().loaded).toBe(true);
      expect(state().books.map((row) => row.book)).toEqual([1, 43]);
      expect(state().mode).toEqual(DEFAULT_MODE);
    }
  });

  it("replaces the translation list on every load and reloads the current books", async () => {
    await state().loadTranslations();
    const first = state().translations;
    state().select(JOHN);
    await state().loadTranslations();
    expect(state().translations).not.toBe(first);
    expect(state().translations).toEqual(first);
    expect(state().selection).toEqual(JOHN);
    expect(invoke.mock.calls.filter(([cmd]) => cmd === "list_bible_books")).toHaveLength(2);
  });

  it("after the current translation is removed picks another and clears the passage; the last one leaves none", async () => {
    await state().loadTranslations();
    state().setSecondary("NVI");
    state().select(JOHN);
    installed = ["NVI"];
    await state().loadTranslations();
    expect(state()).toMatchObject({ translation: "NVI", secondary: null, selection: null });
    installed = [];
    await state().loadTranslations();
    expect(state()).toMatchObject({ translations: [], translation: null, secondary: null, books: [], selection: null, loaded: true });
  });

  it("switching translation keeps the passage only where its book exists, and clears an equal parallel one", async () => {
    await state().loadTranslations();
    state().setSecondary("NVI");
    state().select(JOHN);
    await state().setTranslation("NVI");
    expect(state()).toMatchObject({ translation: "NVI", secondary: null, selection: JOHN });
    expect(prefs()).toEqual({ translation: "NVI", secondary: null, mode: DEFAULT_MODE });
    await state().setTranslation("DHH");
    expect(state()).toMatchObject({ translation: "DHH", selection: null });
    // A translation whose books fail to load changes nothing.
    await expect(state().setTranslation("KJV")).rejects.toBe("No existe la traducción KJV");
    expect(state().translation).toBe("DHH");
  });

  it("stores the mode and the parallel translation, and reads the mode back when the store is created", async () => {
    await state().loadTranslations();
    state().setMode({ kind: "length", maxChars: 300 });
    state().setSecondary("NVI");
    expect(prefs()).toEqual({ translation: "RVR", secondary: "NVI", mode: { kind: "length", maxChars: 300 } });
    expect(readBiblePrefs()).toEqual(prefs());
    vi.resetModules();
    const fresh = await import("./bibleStore");
    expect(fresh.bibleStore.getState().mode).toEqual({ kind: "length", maxChars: 300 });
    localStorage.setItem(BIBLE_PREFS_KEY, JSON.stringify({ mode: { kind: "length", maxChars: "mucho" } }));
    vi.resetModules();
    expect((await import("./bibleStore")).bibleStore.getState().mode).toEqual(DEFAULT_MODE);
  });
});
