import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { serviceStore } from "../../console/serviceStore";
import { open, resetShellMock, save } from "../../test/shellMock";
import { fakeService, fakeServiceBackend } from "./fakeServiceBackend";
import { exportNotice, importNotice } from "./serviceArchive";
import { ServicesScreen } from "./ServicesScreen";

vi.mock("../../shell", () => import("../../test/shellMock"));

const initial = serviceStore.getState();
const OLS = [{ name: "Servicio Orlenta", extensions: ["ols"] }];
let backend: ReturnType<typeof fakeServiceBackend>;

const noticeText = () => screen.getAllByRole("status").map((node) => node.textContent).find((text) => text && /Exportado|importado|dañado|grande/.test(text));

async function renderOpen(extra: Record<string, unknown> = {}) {
  backend = fakeServiceBackend({ services: [fakeService(1, "Culto", [{ uid: "h", payload: { kind: "header", title: "A" }, overrides: {} }], { updatedAt: 50 })], extra });
  render(<ServicesScreen />);
  await act(async () => {});
  await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Culto/ })));
}

describe("service archive actions", () => {
  beforeEach(() => {
    resetShellMock();
    serviceStore.setState({ ...initial }, true);
  });
  afterEach(() => cleanup());

  it("builds the notices from the reports", () => {
    expect(exportNotice({ items: 3, songs: 0, media: 1, missing: [] })).toEqual({ tone: "ok", text: "Exportado: 3 ítems, 0 canciones, 1 medios" });
    expect(exportNotice({ items: 2, songs: 1, media: 0, missing: ["Canción #4 (ya no está en la biblioteca)", "Medio «x» (el archivo no se encuentra)"] })).toEqual({
      tone: "error",
      text: "Exportado: 2 ítems, 1 canciones, 0 medios · No se pudo incluir: Canción #4 (ya no está en la biblioteca); Medio «x» (el archivo no se encuentra)",
    });
    const report = { serviceId: 7, name: "Culto (importado)", songsCreated: 0, songsReused: 2, mediaImported: 0, skipped: [] };
    expect(importNotice(report)).toEqual({ tone: "ok", text: "«Culto (importado)» importado · 0 canciones nuevas · 2 ya existían · 0 medios" });
    expect(importNotice({ ...report, skipped: ["Ítem omitido: medio no incluido", "Anuncio: su imagen no se incluyó; quedó solo con texto"] })).toEqual({
      tone: "error",
      text: "«Culto (importado)» importado · 0 canciones nuevas · 2 ya existían · 0 medios · Omitido: Ítem omitido: medio no incluido; Anuncio: su imagen no se incluyó; quedó solo con texto",
    });
  });

  it("exports the open service after saving its edits, and does nothing when cancelled", async () => {
    let finish: (value: unknown) => void = () => {};
    await renderOpen({ export_service: () => new Promise((resolve) => (finish = resolve)) });
    const button = screen.getByRole("button", { name: "Exportar .ols" });
    await act(async () => fireEvent.click(button));
    expect(save).toHaveBeenCalledWith({ title: "Exportar servicio", defaultPath: "Culto.ols", filters: OLS });
    expect(backend.calls("export_service")).toEqual([]);

    save.mockResolvedValueOnce("/tmp/culto.ols");
    fireEvent.change(screen.getByRole("textbox", { name: "Nombre del servicio" }), { target: { value: "Culto 2" } });
    await act(async () => fireEvent.click(button));
    expect(backend.calls("save_service").at(-1)).toMatchObject({ id: 1, input: { name: "Culto 2" } });
    expect(backend.calls("export_service")).toEqual([expect.objectContaining({ id: 1, path: "/tmp/culto.ols" })]);
    expect(button).toBeDisabled();
    await act(async () => finish({ items: 1, songs: 0, media: 0, missing: [] }));
    expect(button).toBeEnabled();
    expect(noticeText()).toBe("Exportado: 1 ítems, 0 canciones, 0 medios");
  });

  it("shows an export failure as an error notice", async () => {
    await renderOpen({ export_service: () => Promise.reject("error de archivo: Permission denied") });
    save.mockResolvedValueOnce("/root/x.ols");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Exportar .ols" })));
    expect(screen.getByText("error de archivo: Permission denied")).toHaveClass("text-red-400");
  });

  it("imports an archive, reloads the list and opens the new service", async () => {
    await renderOpen({
      import_service: () => {
        backend.services.set(9, fakeService(9, "Culto (importado)", [], { updatedAt: 999 }));
        return { serviceId: 9, name: "Culto (importado)", songsCreated: 1, songsReused: 0, mediaImported: 2, skipped: ["Ítem omitido: canción no incluida"] };
      },
    });
    const button = screen.getByRole("button", { name: "Importar .ols" });
    await act(async () => fireEvent.click(button));
    expect(open).toHaveBeenCalledWith({ title: "Archivo de servicio", multiple: false, filters: OLS });
    expect(backend.calls("import_service")).toEqual([]);

    open.mockResolvedValueOnce("/tmp/culto.ols");
    await act(async () => fireEvent.click(button));
    expect(backend.calls("import_service")).toEqual([expect.objectContaining({ path: "/tmp/culto.ols" })]);
    expect(screen.getByRole("textbox", { name: "Nombre del servicio" })).toHaveValue("Culto (importado)");
    expect(screen.getByRole("button", { name: /^Culto \(importado\)/ })).toHaveAttribute("aria-current", "true");
    const text = "«Culto (importado)» importado · 1 canciones nuevas · 0 ya existían · 2 medios · Omitido: Ítem omitido: canción no incluida";
    expect(screen.getByText(text)).toHaveClass("text-red-400");
  });

  it("shows an import failure as an error notice", async () => {
    await renderOpen({ import_service: () => Promise.reject("El contenido del servicio es demasiado grande") });
    open.mockResolvedValueOnce("/tmp/enorme.ols");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Importar .ols" })));
    expect(screen.getByText("El contenido del servicio es demasiado grande")).toHaveClass("text-red-400");
  });
});
