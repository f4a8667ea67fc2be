import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BibleBook } from "../../console/bibleApi";
import { bibleStore } from "../../console/bibleStore";
import type { Segment } from "../../console/serviceItems";
import { answerCommands, resetShellMock } from "../../test/shellMock";
import { BibleBrowser, verseInSegment } from "./BibleBrowser";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initial = bibleStore.getState();
const chapters = (n: number) => Array.from({ length: n }, (_, i) => ({ chapter: i + 1, verses: 12 }));
const BOOKS: BibleBook[] = [
  { book: 1, name: "Génesis", abbrev: "Gn", testament: "OT", chapters: chapters(50) },
  { book: 43, name: "Juan", abbrev: "Jn", testament: "NT", chapters: chapters(21) },
  { book: 65, name: "Judas", abbrev: "Jud", testament: "NT", chapters: chapters(1) },
];
const range = (chapter: number, verse: number | null, endVerse: number | null, endChapter = chapter): Segment => ({ chapter, verse, endChapter, endVerse });
const selection = () => bibleStore.getState().selection;
const verseButton = (n: number) => within(screen.getByRole("list", { name: "Versículos" })).getByText(`Versículo ${n}`).closest("button")!;

describe("verseInSegment", () => {
  it("compares the chapter first, then the verse; open ends run to the chapter's edge", () => {
    const cases: [Segment, number, number, boolean][] = [
      [range(3, 16, 16), 3, 16, true],
      [range(3, 16, 16), 3, 17, false],
      [range(3, null, null), 3, 1, true],
      [range(3, null, null), 4, 1, false],
      [range(3, 14, 2, 4), 3, 40, true],
      [range(3, 14, 2, 4), 4, 2, true],
      [range(3, 14, 2, 4), 4, 3, false],
      [range(3, 14, 2, 4), 3, 13, false],
      [range(3, 14, null, 5), 5, 99, true],
    ];
    for (const [segment, chapter, verse, inside] of cases) expect(verseInSegment(segment, chapter, verse), JSON.stringify([segment, chapter, verse])).toBe(inside);
  });
});

describe("BibleBrowser", () => {
  beforeEach(() => {
    resetShellMock();
    bibleStore.setState({ ...initial, translation: "RVR", books: BOOKS }, true);
    answerCommands({
      get_bible_verses: ({ segments }: Record<string, unknown>) => {
        const chapter = (segments as Segment[])[0].chapter;
        return Array.from({ length: 12 }, (_, i) => ({ chapter, verse: i + 1, text: `Versículo ${i + 1}` }));
      },
    });
  });
  afterEach(cleanup);

  it("shows the books by testament; a book of one chapter selects it whole, one of several clears the passage", async () => {
    bibleStore.setState({ selection: { book: 43, segments: [range(3, 16, 16)] } });
    const { unmount } = render(<BibleBrowser />);
    await screen.findByText("Versículo 12");
    fireEvent.click(screen.getByRole("button", { name: "← Libros" }));
    expect(selection()).toBeNull();
    expect(within(screen.getByRole("region", { name: "Antiguo Testamento" })).getAllByRole("button").map((b) => b.textContent)).toEqual(["Génesis"]);
    expect(within(screen.getByRole("region", { name: "Nuevo Testamento" })).getAllByRole("button").map((b) => b.textContent)).toEqual(["Juan", "Judas"]);
    fireEvent.click(screen.getByRole("button", { name: "Judas" }));
    expect(selection()).toEqual({ book: 65, segments: [range(1, null, null)] });
    expect(screen.getByText("· capítulo 1")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "← Libros" }));
    fireEvent.click(screen.getByRole("button", { name: "Juan" }));
    expect(selection()).toBeNull();
    expect(screen.getByText("Elige un capítulo.")).toBeInTheDocument();
    unmount();
    bibleStore.setState({ books: [] });
    render(<BibleBrowser />);
    expect(screen.getByText("Esta traducción no tiene libros.")).toBeInTheDocument();
  });

  it("opens where the selection begins and marks its verses; a range is anchored at the last plain click", async () => {
    render(<BibleBrowser />);
    act(() => bibleStore.getState().select({ book: 43, segments: [range(3, 16, 17)] }));
    await screen.findByText("Versículo 12");
    expect(screen.getByText("· capítulo 3")).toBeInTheDocument();
    expect(within(screen.getByRole("list", { name: "Capítulos" })).getByRole("button", { pressed: true })).toHaveTextContent("3");

    fireEvent.click(screen.getByRole("button", { name: "4" }));
    expect(selection()).toEqual({ book: 43, segments: [range(4, null, null)] });
    await screen.findByText("Shift + clic para seleccionar un rango de versículos.");
    // Shift + click with no anchor selects that verse alone and anchors there.
    fireEvent.click(verseButton(7), { shiftKey: true });
    expect(selection()?.segments).toEqual([range(4, 7, 7)]);
    fireEvent.click(verseButton(5));
    fireEvent.click(verseButton(2), { shiftKey: true });
    expect(selection()?.segments).toEqual([range(4, 2, 5)]);
    fireEvent.click(verseButton(9), { shiftKey: true });
    expect(selection()?.segments).toEqual([range(4, 5, 9)]);
    expect([4, 5, 9, 10].map((n) => verseButton(n).getAttribute("aria-pressed"))).toEqual(["false", "true", "true", "false"]);
  });
});
