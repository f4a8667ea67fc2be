import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BibleTranslationInfo, ScriptureRequest } from "../../console/bibleApi";
import { bibleStore } from "../../console/bibleStore";
import { liveStore } from "../../console/liveStore";
import { serviceStore } from "../../console/serviceStore";
import { ask, invoke, resetShellMock } from "../../test/shellMock";
import { fakeService, fakeServiceBackend } from "../services/fakeServiceBackend";
import { BiblesScreen } from "./BiblesScreen";
import { translationDetails } from "./TranslationsDialog";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initialBible = bibleStore.getState();
const initialService = serviceStore.getState();
const info = (code: string, name: string, fields: Partial<BibleTranslationInfo> = {}): BibleTranslationInfo => ({
  code, name, language: "es", copyright: null, sourceFormat: null, books: 66, verses: 31102, ...fields,
});
const JOHN = { kind: "scripture" as const, translation: "RVR", secondary: null, book: 43, segments: [{ chapter: 3, verse: 16, endChapter: 3, endVerse: 16 }], mode: { kind: "verses" as const, count: 2 } };

let installed: BibleTranslationInfo[] = [];
let failDelete = false;

const rowOf = (name: string) => within(screen.getByRole("dialog", { name: "Traducciones" })).getByText(name).closest("li")!;
const remove = (name: string) => act(async () => fireEvent.click(within(rowOf(name)).getByRole("button", { name: "Quitar" })));

describe("translationDetails", () => {
  it("groups the verse count for es-MX and names the source format", () => {
    const cases: [string | null, string][] = [
      [null, "31,102 versículos · 66 libros · es"],
      ["zefania", "31,102 versículos · 66 libros · es · Zefania XML"],
      ["opensong", "31,102 versículos · 66 libros · es · OpenSong XML"],
      ["openlp", "31,102 versículos · 66 libros · es · OpenLP (.sqlite)"],
      ["theword", "31,102 versículos · 66 libros · es · theword"],
    ];
    for (const [sourceFormat, text] of cases) expect(translationDetails(info("RVR", "Reina-Valera", { sourceFormat }))).toBe(text);
  });
});

describe("TranslationsDialog", () => {
  beforeEach(async () => {
    vi.useFakeTimers();
    resetShellMock();
    localStorage.clear();
    failDelete = false;
    installed = [info("NVI", "Nueva Versión Internacional", { copyright: "© Biblica" }), info("RVR", "Reina-Valera")];
    serviceStore.setState({ ...initialService }, true);
    liveStore.setState({ items: [], selectedItemId: null, preview: null, live: null });
    bibleStore.setState({ ...initialBible }, true);
    fakeServiceBackend({
      services: [fakeService(1, "Domingo", [{ uid: "a", payload: JOHN, overrides: {} }])],
      extra: {
        list_bible_translations: () => installed,
        list_bible_books: [],
        delete_bible_translation: ({ code }: Record<string, unknown>) => {
          if (failDelete) return Promise.reject("La base de datos está ocupada");
          installed = installed.filter((row) => row.code !== code);
          return null;
        },
        build_scripture: ({ request }: Record<string, unknown>) =>
          installed.some((row) => row.code === (request as ScriptureRequest).translation)
            ? { title: "Juan 3:16", subtitle: "RVR", slides: [{ label: "3:16", lines: ["Porque de tal manera"], reference: "Juan 3:16" }] }
            : Promise.reject("No existe la traducción RVR"),
      },
    });
    await act(() => serviceStore.getState().openService(1));
    await act(() => vi.advanceTimersByTimeAsync(0));
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("warns before removing a translation the open service uses, whose items then show the missing-translation warning", async () => {
    expect(liveStore.getState().items[0]).toMatchObject({ title: "Juan 3:16" });
    render(<BiblesScreen />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole("button", { name: "Traducciones…" }));
    expect(within(rowOf("Nueva Versión Internacional")).getByText("© Biblica")).toBeInTheDocument();
    expect(within(rowOf("Reina-Valera")).getByText("Sin información de copyright")).toBeInTheDocument();

    await remove("Reina-Valera");
    expect(ask).toHaveBeenLastCalledWith(
      "¿Quitar la traducción «Reina-Valera» (RVR)? Podrás importarla de nuevo desde su archivo.\n\n" +
        "El servicio abierto usa esta traducción en 1 elemento: se mostrarán con el aviso de traducción no instalada.",
      { title: "Quitar traducción", kind: "warning", okLabel: "Quitar", cancelLabel: "Cancelar" },
    );
    // "Cancelar" leaves everything as it was.
    expect(invoke.mock.calls.some(([cmd]) => cmd === "delete_bible_translation")).toBe(false);

    ask.mockImplementation(async () => true);
    await remove("Reina-Valera");
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(invoke).toHaveBeenCalledWith("delete_bible_translation", { code: "RVR" });
    expect(screen.queryByText("Reina-Valera")).toBeNull();
    expect(liveStore.getState().items[0]).toMatchObject({ warning: "La traducción RVR no está instalada o no tiene ese pasaje.", slides: [] });

    // A translation the service does not use gets the plain question; removing the last one
    // leads to the empty state.
    await remove("Nueva Versión Internacional");
    expect(ask).toHaveBeenLastCalledWith("¿Quitar la traducción «Nueva Versión Internacional» (NVI)? Podrás importarla de nuevo desde su archivo.", expect.anything());
    expect(screen.getByText(/No hay biblias instaladas\./)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Cerrar" }));
    expect(screen.getByRole("heading", { name: "Aún no hay biblias" })).toBeInTheDocument();
    expect(bibleStore.getState().translation).toBeNull();
  });

  it("puts a failed removal on the alert line and keeps the list", async () => {
    render(<BiblesScreen />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole("button", { name: "Traducciones…" }));
    ask.mockImplementation(async () => true);
    failDelete = true;
    await remove("Nueva Versión Internacional");
    const dialog = screen.getByRole("dialog", { name: "Traducciones" });
    expect(within(dialog).getByRole("alert")).toHaveTextContent("La base de datos está ocupada");
    expect(within(dialog).getAllByRole("listitem")).toHaveLength(2);
  });
});
