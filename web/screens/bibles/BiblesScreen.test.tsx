import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BibleTranslationInfo } from "../../console/bibleApi";
import { bibleStore } from "../../console/bibleStore";
import { resetShellMock } from "../../test/shellMock";
import { fakeServiceBackend } from "../services/fakeServiceBackend";
import { BiblesScreen } from "./BiblesScreen";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initialBible = bibleStore.getState();
const info = (code: string, name: string): BibleTranslationInfo => ({ code, name, language: "es", copyright: null, sourceFormat: null, books: 66, verses: 31102 });

describe("BiblesScreen", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetShellMock();
    bibleStore.setState({ ...initialBible }, true);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("searches while the box holds more than spaces, browses otherwise, and names a failed first load", async () => {
    fakeServiceBackend({ extra: { list_bible_translations: [info("RVR", "Reina-Valera")], list_bible_books: [], bible_search: { kind: "text", hits: [], hint: null } } });
    const { unmount } = render(<BiblesScreen />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    const box = screen.getByRole("searchbox", { name: "Buscar en la Biblia" });
    expect(box).toHaveAttribute("placeholder", "Referencia (Jn 3:16) o palabras…");
    expect(screen.getByText("Esta traducción no tiene libros.")).toBeInTheDocument();
    fireEvent.change(box, { target: { value: "   " } });
    expect(screen.getByText("Esta traducción no tiene libros.")).toBeInTheDocument();
    fireEvent.change(box, { target: { value: "amor" } });
    await act(() => vi.advanceTimersByTimeAsync(180));
    expect(screen.getByText("Sin resultados.")).toBeInTheDocument();
    unmount();

    bibleStore.setState({ ...initialBible }, true);
    fakeServiceBackend({ extra: { list_bible_translations: () => Promise.reject("la base de datos aún no está lista") } });
    render(<BiblesScreen />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole("alert")).toHaveTextContent("la base de datos aún no está lista");
  });
});
