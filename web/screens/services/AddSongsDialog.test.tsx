import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { liveStore } from "../../console/liveStore";
import { serviceStore } from "../../console/serviceStore";
import { invoke, resetShellMock } from "../../test/shellMock";
import { AddSongsDialog, songDetails, songQuery } from "./AddSongsDialog";
import { fakeService, fakeServiceBackend } from "./fakeServiceBackend";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initial = serviceStore.getState();
const SONGS = [
  { id: 1, title: "Cristo vive", author: "Marcos Witt", key: "G", tags: ["Pascua", "Alabanza"] },
  { id: 2, title: "Sublime gracia", author: "John Newton", snippet: "sublime [gracia] del Señor" },
  { id: 3, title: "Santo", author: null },
];

let backend: ReturnType<typeof fakeServiceBackend>;

async function openDialog() {
  render(<AddSongsDialog onClose={() => {}} />);
  await act(() => vi.advanceTimersByTimeAsync(120));
}

const button = (title: string) => within(screen.getByText(title).closest("li")!).getByRole("button");
const songIds = () => serviceStore.getState().draft!.items.map((item) => (item.payload.kind === "song" ? item.payload.songId : null));

describe("AddSongsDialog", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetShellMock();
    serviceStore.setState({ ...initial }, true);
    liveStore.setState({ items: [], selectedItemId: null, preview: null, live: null });
    backend = fakeServiceBackend({ services: [fakeService(1, "Domingo", [{ uid: "a", payload: { kind: "song", songId: 2 }, overrides: {} }])], songs: SONGS });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("builds the query and the details line from what is there", () => {
    expect(songQuery("  gracia ")).toEqual({ text: "gracia", tag: null, sort: "relevance", limit: 100 });
    expect(songQuery("   ")).toEqual({ text: null, tag: null, sort: "title", limit: 100 });
    const cases: [Parameters<typeof songDetails>[0], string][] = [
      [{ author: "Marcos Witt", key: "G", tags: ["Pascua", "Alabanza"] }, "Marcos Witt · Tono G · Pascua, Alabanza"],
      [{ author: null, key: "D", tags: [] }, "Tono D"],
      [{ author: "", key: null, tags: [] }, "—"],
    ];
    for (const [row, text] of cases) expect(songDetails(row)).toBe(text);
  });

  it("searches 120 ms after the last keystroke and shows only the newest answer", async () => {
    await act(() => serviceStore.getState().openService(1));
    await openDialog();
    expect(screen.getByRole("textbox", { name: "Buscar canciones" })).toHaveFocus();
    expect(screen.getAllByRole("listitem")).toHaveLength(3);
    const field = screen.getByRole("textbox", { name: "Buscar canciones" });
    vi.mocked(invoke).mockClear();
    fireEvent.change(field, { target: { value: "gr" } });
    await act(() => vi.advanceTimersByTimeAsync(100));
    fireEvent.change(field, { target: { value: "gracia" } });
    await act(() => vi.advanceTimersByTimeAsync(119));
    expect(backend.calls("list_songs")).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(backend.calls("list_songs")).toEqual([{ query: { text: "gracia", tag: null, sort: "relevance", limit: 100 } }]);
    expect(screen.getByText("gracia").tagName).toBe("MARK");
  });

  it("marks songs already in the service, and adds a song once however fast it is pressed", async () => {
    await act(() => serviceStore.getState().openService(1));
    await openDialog();
    expect(button("Sublime gracia")).toHaveTextContent("✓ En el servicio");
    expect(button("Sublime gracia")).toBeDisabled();
    const add = button("Cristo vive");
    expect(add).toHaveTextContent("+ Agregar");
    await act(async () => {
      fireEvent.click(add);
      fireEvent.click(add);
    });
    expect(songIds()).toEqual([2, 1]);
    expect(button("Cristo vive")).toHaveTextContent("✓ En el servicio");
    expect(screen.getByRole("dialog", { name: "Agregar canciones" })).toBeInTheDocument();
  });

  it("with no service open, quick adds go into the one service that the first add creates", async () => {
    await openDialog();
    await act(async () => {
      fireEvent.click(button("Cristo vive"));
      fireEvent.click(button("Cristo vive"));
      fireEvent.click(button("Santo"));
    });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(backend.calls("create_service")).toHaveLength(1);
    expect(songIds()).toEqual([1, 3]);
  });

  it("keeps a failure line until the dialog closes, and tells an empty library from no results", async () => {
    backend = fakeServiceBackend({ songs: [], extra: { list_songs: () => Promise.reject("la base de datos aún no está lista") } });
    await openDialog();
    expect(screen.getByRole("alert")).toHaveTextContent("la base de datos aún no está lista");
    backend = fakeServiceBackend({ songs: [] });
    fireEvent.change(screen.getByRole("textbox", { name: "Buscar canciones" }), { target: { value: " " } });
    await act(() => vi.advanceTimersByTimeAsync(120));
    expect(screen.getByText("Tu biblioteca está vacía. Crea canciones en la pantalla Canciones.")).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent("la base de datos aún no está lista");
    fireEvent.change(screen.getByRole("textbox", { name: "Buscar canciones" }), { target: { value: "zz" } });
    await act(() => vi.advanceTimersByTimeAsync(120));
    expect(screen.getByText("Sin resultados.")).toBeInTheDocument();
  });
});
