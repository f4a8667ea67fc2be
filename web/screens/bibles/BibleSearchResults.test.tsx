import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BibleSearchResult } from "../../console/bibleApi";
import { bibleStore } from "../../console/bibleStore";
import { answerCommands, invoke, resetShellMock } from "../../test/shellMock";
import { BibleSearchResults } from "./BibleSearchResults";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initial = bibleStore.getState();
const JOHN_3_16 = [{ chapter: 3, verse: 16, endChapter: 3, endVerse: 16 }];
const reference = (label: string, verses: number): Extract<BibleSearchResult, { kind: "reference" }> => ({
  kind: "reference",
  book: 43,
  bookName: "Juan",
  label,
  segments: verses === 1 ? JOHN_3_16 : [{ chapter: 3, verse: 1, endChapter: 3, endVerse: verses }],
  verses: Array.from({ length: verses }, (_, i) => ({ chapter: 3, verse: verses === 1 ? 16 : i + 1, text: `Texto ${i + 1}` })),
});

// Each search waits until the test answers it, so replies can arrive in any order.
let pending: { input: string; translation: string; resolve(value: BibleSearchResult): void; reject(reason: unknown): void }[] = [];
const searches = () => invoke.mock.calls.filter(([cmd]) => cmd === "bible_search").map(([, args]) => args);
const answer = (at: number, value: BibleSearchResult) => act(async () => pending[at].resolve(value));

describe("BibleSearchResults", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetShellMock();
    pending = [];
    bibleStore.setState({ ...initial, translation: "RVR", books: [{ book: 43, name: "Juan", abbrev: "Jn", testament: "NT", chapters: [] }] }, true);
    answerCommands({
      bible_search: ({ input, translation }: Record<string, unknown>) =>
        new Promise((resolve, reject) => pending.push({ input: input as string, translation: translation as string, resolve, reject })),
    });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("searches once, 180 ms after the last keystroke, with the text as typed", async () => {
    const { rerender } = render(<BibleSearchResults query="J" />);
    for (const query of ["Jn", "Jn 3", "Jn 3:16 "]) {
      await act(() => vi.advanceTimersByTimeAsync(100));
      rerender(<BibleSearchResults query={query} />);
    }
    await act(() => vi.advanceTimersByTimeAsync(179));
    expect(searches()).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(searches()).toEqual([{ translation: "RVR", input: "Jn 3:16 ", limit: 50 }]);
  });

  it("drops the answer to an older query or translation when it arrives late", async () => {
    const { rerender } = render(<BibleSearchResults query="Juan" />);
    await act(() => vi.advanceTimersByTimeAsync(180));
    rerender(<BibleSearchResults query="Jn 3:16" />);
    await act(() => vi.advanceTimersByTimeAsync(180));
    await answer(1, reference("Juan 3:16", 1));
    expect(screen.getByText("Juan 3:16")).toBeInTheDocument();
    expect(bibleStore.getState().selection).toEqual({ book: 43, segments: JOHN_3_16 });
    await answer(0, { kind: "text", hits: [], hint: "falta el capítulo" });
    expect(screen.queryByText("falta el capítulo")).toBeNull();
    expect(screen.getByText("Juan 3:16")).toBeInTheDocument();

    // A change of translation makes the pending answer stale as well.
    rerender(<BibleSearchResults query="amor" />);
    await act(() => vi.advanceTimersByTimeAsync(180));
    act(() => bibleStore.setState({ translation: "NVI" }));
    await act(() => vi.advanceTimersByTimeAsync(180));
    expect(pending.map((call) => call.translation)).toEqual(["RVR", "RVR", "RVR", "NVI"]);
    await answer(2, { kind: "text", hits: [], hint: null });
    expect(screen.queryByText("Sin resultados.")).toBeNull();
    await answer(3, { kind: "text", hits: [], hint: null });
    expect(screen.getByText("Sin resultados.")).toBeInTheDocument();
  });

  it("shows a reference's first 40 verses and selects all of them; a missing one leaves the selection", async () => {
    const { rerender } = render(<BibleSearchResults query="Jn 3" />);
    await act(() => vi.advanceTimersByTimeAsync(180));
    await answer(0, reference("Juan 3:1-60", 60));
    expect(screen.getByText("Referencia")).toBeInTheDocument();
    expect(screen.getAllByRole("listitem")).toHaveLength(40);
    expect(bibleStore.getState().selection?.segments).toEqual([{ chapter: 3, verse: 1, endChapter: 3, endVerse: 60 }]);

    rerender(<BibleSearchResults query="Juan 99" />);
    await act(() => vi.advanceTimersByTimeAsync(180));
    await answer(1, { ...reference("Juan 99", 0), segments: [{ chapter: 99, verse: null, endChapter: 99, endVerse: null }] });
    expect(screen.getByText("Esa referencia no existe en RVR.")).toBeInTheDocument();
    expect(bibleStore.getState().selection?.segments).toEqual([{ chapter: 3, verse: 1, endChapter: 3, endVerse: 60 }]);
  });

  it("lists text hits under the hint, selects a clicked verse, and shows a failure in red", async () => {
    const { rerender } = render(<BibleSearchResults query="Juan" />);
    await act(() => vi.advanceTimersByTimeAsync(180));
    const hit = { translation: "RVR", snippet: "de tal manera [amó] Dios", rank: 1 };
    await answer(0, {
      kind: "text",
      hint: "falta el capítulo",
      hits: [
        { ...hit, id: 1, book: 43, chapter: 3, verse: 16 },
        { ...hit, id: 2, book: 62, chapter: 4, verse: 8 },
      ],
    });
    expect(screen.getByText("falta el capítulo")).toBeInTheDocument();
    expect(screen.getByText("2 resultados de texto")).toBeInTheDocument();
    expect(screen.getAllByRole("button").map((button) => button.firstChild?.textContent)).toEqual(["Juan 3:16", "Libro 62 4:8"]);
    fireEvent.click(screen.getByText("Libro 62 4:8"));
    expect(bibleStore.getState().selection).toEqual({ book: 62, segments: [{ chapter: 4, verse: 8, endChapter: 4, endVerse: 8 }] });

    rerender(<BibleSearchResults query="Juan 3" />);
    await act(() => vi.advanceTimersByTimeAsync(180));
    await act(async () => pending[1].reject("La base de datos está ocupada"));
    expect(screen.getByRole("alert")).toHaveTextContent("La base de datos está ocupada");
    expect(screen.queryByText("2 resultados de texto")).toBeNull();
  });
});
