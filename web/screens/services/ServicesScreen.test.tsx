import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { liveStore } from "../../console/liveStore";
import type { ItemRecord } from "../../console/serviceItems";
import { serviceStore } from "../../console/serviceStore";
import { ask, resetShellMock } from "../../test/shellMock";
import { fakeService, fakeServiceBackend } from "./fakeServiceBackend";
import { ServicesScreen } from "./ServicesScreen";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initial = serviceStore.getState();
const item = (uid: string, payload: ItemRecord["payload"], overrides: ItemRecord["overrides"] = {}): ItemRecord => ({ uid, payload, overrides });

const CULTO = fakeService(
  1,
  "Culto",
  [item("h", { kind: "header", title: "Alabanza" }), item("s", { kind: "song", songId: 5 }, { operatorNotes: "De pie" }), item("g", { kind: "image", mediaId: 9 })],
  { date: "2025-12-14", notes: "Llegar 8:00", defaultTheme: "builtin-light", updatedAt: 50 },
);
const ORACION = fakeService(2, "Oración", [], { updatedAt: 40 });

let backend: ReturnType<typeof fakeServiceBackend>;

async function renderScreen() {
  render(<ServicesScreen />);
  await act(async () => {});
}

const recent = () => screen.getByRole("list", { name: "Recientes" });
const nameField = () => screen.getByRole("textbox", { name: "Nombre del servicio" });
const NO_SERVICE = /Abre un servicio de la lista o crea uno nuevo/;

describe("ServicesScreen", () => {
  beforeEach(() => {
    resetShellMock();
    serviceStore.setState({ ...initial }, true);
    liveStore.setState({ items: [], selectedItemId: null, preview: null, live: null });
    backend = fakeServiceBackend({ services: [CULTO, ORACION], songs: [{ id: 5, title: "Cristo vive", author: "Marcos Witt" }] });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("lists the services newest first, opens one and marks it, and shows the empty states", async () => {
    await renderScreen();
    expect(screen.getByText(NO_SERVICE)).toBeInTheDocument();
    const rows = within(recent()).getAllByRole("listitem");
    expect(rows.map((row) => within(row).getAllByRole("button")[0].textContent)).toEqual(["Culto14 dic 2025 · 3 ítems", "OraciónSin fecha · 0 ítems"]);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Culto/ })));
    expect(screen.getByRole("button", { name: /^Culto/ })).toHaveAttribute("aria-current", "true");
    expect(nameField()).toHaveValue("Culto");
    expect(screen.getByLabelText("Fecha")).toHaveValue("2025-12-14");
    expect(screen.getByPlaceholderText("Recordatorios para el equipo")).toHaveValue("Llegar 8:00");
    const order = within(screen.getByRole("list", { name: "Orden del servicio" })).getAllByRole("listitem");
    expect(order.map((row) => row.textContent)).toEqual([
      "⋮⋮AlabanzaSecciónEditar✕",
      "⋮⋮1Cristo viveMarcos Witt · 1 diap. · Nota: De pieTema y nota✕",
      "⋮⋮2Imagen no disponibleImagen⚠ El archivo ya no está en la biblioteca de medios.Tema y nota✕",
    ]);

    cleanup();
    backend = fakeServiceBackend();
    serviceStore.setState({ ...initial }, true);
    await renderScreen();
    expect(screen.getByText("Aún no hay servicios. Crea el del próximo domingo.")).toBeInTheDocument();
  });

  it("creates a new service from the form and opens it", async () => {
    await renderScreen();
    fireEvent.click(screen.getByRole("button", { name: "+ Nuevo servicio" }));
    const form = screen.getByRole("dialog", { name: "Nuevo servicio" });
    fireEvent.change(within(form).getByRole("textbox", { name: "Nombre" }), { target: { value: "Vigilia" } });
    fireEvent.change(within(form).getByLabelText("Fecha"), { target: { value: "2025-12-31" } });
    await act(async () => fireEvent.click(within(form).getByRole("button", { name: "Crear" })));
    expect(backend.calls("create_service")).toEqual([{ input: { name: "Vigilia", date: "2025-12-31", defaultTheme: null, notes: null } }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(nameField()).toHaveValue("Vigilia");
    expect(screen.getByText("El servicio está vacío. Agrega elementos con los botones de arriba.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /^Vigilia/ })).toHaveAttribute("aria-current", "true");
  });

  it("copies a template into a new service with its items, theme and notes, and opens the copy", async () => {
    await renderScreen();
    fireEvent.click(within(within(recent()).getAllByRole("listitem")[0]).getByRole("button", { name: "Plantilla" }));
    const form = screen.getByRole("dialog", { name: "Usar «Culto» como plantilla" });
    expect(within(form).getByRole("textbox", { name: "Nombre" })).toHaveValue("Culto (copia)");
    expect(within(form).getByLabelText("Fecha")).toHaveValue("");
    await act(async () => fireEvent.click(within(form).getByRole("button", { name: "Crear copia" })));
    expect(backend.calls("duplicate_service")).toEqual([{ id: 1, input: { name: "Culto (copia)", date: null, defaultTheme: null, notes: null } }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(serviceStore.getState().draft).toMatchObject({ name: "Culto (copia)", date: null, defaultTheme: "builtin-light", notes: "Llegar 8:00" });
    expect(serviceStore.getState().draft!.items.map((entry) => entry.uid)).toEqual(["h", "s", "g"]);
    expect(within(recent()).getAllByRole("listitem")[0]).toHaveTextContent("Culto (copia)Sin fecha · 3 ítems");
  });

  it("deletes the open service only after confirming, closing it first so its pending edit is never saved", async () => {
    vi.useFakeTimers();
    await renderScreen();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Culto/ })));
    fireEvent.change(nameField(), { target: { value: "Culto de Navidad" } });
    expect(serviceStore.getState().saveStatus).toBe("dirty");

    ask.mockResolvedValueOnce(false);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Eliminar Culto" })));
    expect(ask).toHaveBeenCalledWith("¿Eliminar el servicio «Culto»? No se puede deshacer.", expect.objectContaining({ kind: "warning", okLabel: "Eliminar", cancelLabel: "Cancelar" }));
    expect(backend.calls("delete_service")).toEqual([]);
    expect(nameField()).toHaveValue("Culto de Navidad");

    // The autosave would run 800 ms after the edit; the confirmation comes first.
    ask.mockResolvedValueOnce(true);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Eliminar Culto" })));
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(backend.calls("delete_service")).toEqual([{ id: 1 }]);
    expect(backend.calls("save_service")).toEqual([]);
    expect(screen.getByText(NO_SERVICE)).toBeInTheDocument();
    expect(liveStore.getState().items).toEqual([]);
    expect(within(recent()).getAllByRole("listitem").map((row) => row.textContent)).toEqual([expect.stringMatching(/^Oración/)]);
  });

  it("shows a failure as a notice for 8 s, and a second notice for its own 8 s", async () => {
    vi.useFakeTimers();
    await renderScreen();
    backend.services.delete(1);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Culto/ })));
    expect(screen.getByRole("status")).toHaveTextContent("El servicio no existe");
    await act(() => vi.advanceTimersByTimeAsync(5000));
    ask.mockResolvedValueOnce(true);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Eliminar Culto" })));
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(screen.getByRole("status")).toHaveTextContent("El servicio no existe");
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("quick-adds items, opening the item editor on those with content, and the editor follows its item", async () => {
    await renderScreen();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Oración/ })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "+ Logo" })));
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "+ Sección" })));
    const editor = screen.getByRole("dialog", { name: "Editar · Sección" });
    const title = within(editor).getByRole("textbox", { name: "Nombre de la sección" });
    expect(title).toHaveValue("Nueva sección");
    fireEvent.change(title, { target: { value: "Predicación" } });
    await act(async () => fireEvent.click(within(editor).getByRole("button", { name: "Guardar" })));
    expect(serviceStore.getState().draft!.items.map((entry) => entry.payload)).toEqual([{ kind: "logo" }, { kind: "header", title: "Predicación" }]);
    const order = () => within(screen.getByRole("list", { name: "Orden del servicio" })).getAllByRole("listitem");
    expect(order()[1]).toHaveTextContent("Predicación");
    expect(order()[0]).toHaveTextContent(/^⋮⋮1LogoLogo · 1 diap\.Tema y nota/);

    // Undo takes the countdown away while its editor is open: the editor goes too, unsaved.
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "+ Cuenta regresiva" })));
    expect(screen.getByRole("dialog", { name: "Editar · Cuenta regresiva" })).toBeInTheDocument();
    await act(async () => serviceStore.getState().undo());
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(serviceStore.getState().draft!.items).toHaveLength(2);
    await act(async () => serviceStore.getState().redo());
    expect(serviceStore.getState().draft!.items).toHaveLength(3);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
