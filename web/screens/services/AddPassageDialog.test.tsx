import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bibleStore } from "../../console/bibleStore";
import { liveStore } from "../../console/liveStore";
import { serviceStore } from "../../console/serviceStore";
import { resetShellMock } from "../../test/shellMock";
import { AddPassageDialog, passageRequest, type PassageChoice } from "./AddPassageDialog";
import { fakeService, fakeServiceBackend } from "./fakeServiceBackend";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initial = serviceStore.getState();
const JOHN_3_16 = {
  title: "Juan 3:16",
  subtitle: "RVR",
  slides: [{ label: "3:16", lines: ["Porque de tal manera amó Dios al mundo"], reference: "Juan 3:16 RVR" }],
};

let backend: ReturnType<typeof fakeServiceBackend>;
const field = (name: string) => screen.getByRole(name === "Libro" || name === "Traducción" ? "combobox" : "textbox", { name });
const addButton = () => screen.getByRole("button", { name: "Agregar al servicio" });

describe("AddPassageDialog", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetShellMock();
    serviceStore.setState({ ...initial }, true);
    liveStore.setState({ items: [], selectedItemId: null, preview: null, live: null });
    const rvr = { code: "RVR", name: "Reina-Valera", language: "es", copyright: null, sourceFormat: null, books: 66, verses: 31102 };
    bibleStore.setState({ translations: [rvr] });
    backend = fakeServiceBackend({
      services: [fakeService(1, "Domingo")],
      extra: {
        list_bible_translations: () => bibleStore.getState().translations,
        list_bible_books: [],
        build_scripture: ({ request }: Record<string, unknown>) => ((request as { book: number }).book === 43 ? JOHN_3_16 : Promise.reject("No hay versículos para esa referencia en RVR")),
      },
    });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    bibleStore.setState({ translations: [] });
  });

  it("turns a choice into a scripture request, or none while it is incomplete", () => {
    const base: PassageChoice = { translation: "RVR", book: 19, chapter: "23", from: "", to: "", count: 2 };
    const segment = (verse: number | null, endVerse: number | null) => [{ chapter: 23, verse, endChapter: 23, endVerse }];
    const cases: [Partial<PassageChoice>, ReturnType<typeof segment> | null][] = [
      [{}, segment(null, null)],
      [{ from: "4" }, segment(4, 4)],
      [{ from: "1", to: "6" }, segment(1, 6)],
      [{ from: "6", to: "1" }, null],
      [{ from: "x" }, null],
      [{ chapter: "" }, null],
      [{ chapter: "0" }, null],
      [{ translation: "" }, null],
    ];
    for (const [change, segments] of cases) {
      const request = passageRequest({ ...base, ...change });
      expect(request?.segments ?? null).toEqual(segments);
    }
    expect(passageRequest(base)).toEqual({ translation: "RVR", secondary: null, book: 19, segments: segment(null, null), mode: { kind: "verses", count: 2 } });
  });

  it("shows the empty state while no Bible is installed", () => {
    bibleStore.setState({ translations: [] });
    render(<AddPassageDialog onClose={() => {}} />);
    expect(screen.getByRole("dialog", { name: "Agregar pasaje o lectura bíblica" })).toHaveTextContent("Aún no hay biblias");
  });

  it("previews the chosen passage and adds it once however fast it is pressed", async () => {
    await act(() => serviceStore.getState().openService(1));
    render(<AddPassageDialog onClose={() => {}} />);
    expect(addButton()).toBeDisabled();
    fireEvent.change(field("Capítulo"), { target: { value: "3" } });
    fireEvent.change(field("Desde el versículo"), { target: { value: "16" } });
    await act(() => vi.advanceTimersByTimeAsync(120));
    expect(backend.calls("build_scripture")).toEqual([
      { request: { translation: "RVR", secondary: null, book: 43, segments: [{ chapter: 3, verse: 16, endChapter: 3, endVerse: 16 }], mode: { kind: "verses", count: 2 } } },
    ]);
    expect(screen.getByText("RVR · 1 diapositivas")).toBeInTheDocument();
    await act(async () => {
      fireEvent.click(addButton());
      fireEvent.click(addButton());
    });
    expect(serviceStore.getState().draft!.items.map((item) => item.payload)).toEqual([
      { kind: "scripture", translation: "RVR", secondary: null, book: 43, segments: [{ chapter: 3, verse: 16, endChapter: 3, endVerse: 16 }], mode: { kind: "verses", count: 2 } },
    ]);
    expect(screen.getByRole("status")).toHaveTextContent("«Juan 3:16» agregado al servicio (1 diap.)");
    expect(addButton()).toBeDisabled();
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(screen.getByRole("status")).toBeEmptyDOMElement();

    fireEvent.change(field("Libro"), { target: { value: "19" } });
    await act(() => vi.advanceTimersByTimeAsync(120));
    expect(screen.getByRole("alert")).toHaveTextContent("No hay versículos para esa referencia en RVR");
    expect(addButton()).toBeDisabled();
  });
});
