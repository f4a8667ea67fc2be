import { act, cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bibleStore } from "../../console/bibleStore";
import { resetShellMock } from "../../test/shellMock";
import { AddPassageDialog } from "./AddPassageDialog";
import { fakeServiceBackend } from "./fakeServiceBackend";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initial = bibleStore.getState();
const rvr = { code: "RVR", name: "Reina-Valera", language: "es", copyright: null, sourceFormat: null, books: 66, verses: 31102 };

describe("AddPassageDialog", () => {
  let translations: (typeof rvr)[] = [];
  beforeEach(() => {
    resetShellMock();
    localStorage.clear();
    bibleStore.setState({ ...initial }, true);
    fakeServiceBackend({ extra: { list_bible_translations: () => translations, list_bible_books: [] } });
  });
  afterEach(() => {
    cleanup();
    bibleStore.setState({ ...initial }, true);
  });

  it.each([
    ["no Bible is installed", [], "Aún no hay biblias"],
    ["a translation is installed", [rvr], "Elige un pasaje"],
  ])("holds the Bibles screen: %s", async (_, installed, text) => {
    translations = installed;
    await act(async () => {
      render(<AddPassageDialog onClose={() => {}} />);
    });
    const dialog = screen.getByRole("dialog", { name: "Agregar pasaje o lectura bíblica" });
    expect(await within(dialog).findByText(text)).toBeInTheDocument();
  });
});
