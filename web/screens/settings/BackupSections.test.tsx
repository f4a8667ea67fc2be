import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { answerCommands, invoke, open, resetShellMock, restart, save } from "../../test/shellMock";
import { BackupsPage } from "./BackupsPage";

vi.mock("../../shell", () => import("../../test/shellMock"));

const manifest = { format: "orlenta-backup", appVersion: "0.9.1", schemaVersion: 7, createdAt: 1772694000, files: 12, bytes: 5 * 1024 * 1024 };

beforeEach(() => resetShellMock());

describe("Respaldos", () => {
  it("creates a backup under a UTC-stamped name and reports what it holds", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, now: new Date(Date.UTC(2026, 2, 5, 7, 4)) });
    save.mockResolvedValue("/home/ana/copia.olbackup");
    let finish!: (value: unknown) => void;
    answerCommands({ create_backup: () => new Promise((resolve) => (finish = resolve)) });
    render(<BackupsPage />);
    await userEvent.click(screen.getByRole("button", { name: "Crear respaldo…" }));
    expect(save).toHaveBeenCalledWith({
      title: "Guardar respaldo",
      defaultPath: "Orlenta-20260305-0704.olbackup",
      filters: [{ name: "Respaldo de Orlenta", extensions: ["olbackup"] }],
    });
    expect(invoke).toHaveBeenCalledWith("create_backup", { path: "/home/ana/copia.olbackup" });
    expect(screen.getByRole("button", { name: "Trabajando…" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Exportar registro…" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Elegir respaldo…" })).toBeDisabled();
    await act(async () => finish({ ...manifest, files: 1, bytes: 2048 }));
    expect(screen.getByRole("status")).toHaveTextContent("Respaldo creado: 1 archivos, 2.0 KB sin comprimir.");
    expect(screen.getByRole("button", { name: "Crear respaldo…" })).toBeEnabled();
    vi.useRealTimers();
  });

  it("inspects a chosen backup, restores it and restarts", async () => {
    open.mockResolvedValue("/media/usb/copia.olbackup");
    let staged!: (value: unknown) => void;
    answerCommands({ inspect_backup: manifest, stage_restore: () => new Promise((resolve) => (staged = resolve)) });
    render(<BackupsPage />);
    await userEvent.click(screen.getByRole("button", { name: "Elegir respaldo…" }));
    expect(open).toHaveBeenCalledWith({
      title: "Elegir respaldo",
      multiple: false,
      filters: [{ name: "Respaldo de Orlenta", extensions: ["olbackup"] }],
    });
    expect(invoke).toHaveBeenCalledWith("inspect_backup", { path: "/media/usb/copia.olbackup" });
    expect(screen.getByText(/· Orlenta 0.9.1 · 12 archivos/)).toBeInTheDocument();
    expect(screen.getByText("Los cambios hechos después de esa fecha se perderán.")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Restaurar y reiniciar" }));
    expect(invoke).toHaveBeenCalledWith("stage_restore", { path: "/media/usb/copia.olbackup" });
    expect(screen.getByRole("button", { name: "Restaurando…" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Crear respaldo…" })).toBeDisabled();
    await act(async () => staged(manifest));
    expect(restart).toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Restaurando…" })).toBeDisabled();  // until the program goes away
  });

  it("keeps the choice after a failed staging and forgets it on Cancelar", async () => {
    open.mockResolvedValue("/copia.olbackup");
    answerCommands({ inspect_backup: manifest, stage_restore: () => Promise.reject("no hay espacio suficiente") });
    render(<BackupsPage />);
    await userEvent.click(screen.getByRole("button", { name: "Elegir respaldo…" }));
    await userEvent.click(screen.getByRole("button", { name: "Restaurar y reiniciar" }));
    expect(screen.getByRole("alert")).toHaveTextContent("no hay espacio suficiente");
    expect(restart).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Restaurar y reiniciar" })).toBeEnabled();
    await userEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(screen.getByRole("button", { name: "Elegir respaldo…" })).toBeEnabled();
    expect(invoke).not.toHaveBeenCalledWith("cancel_restore", expect.anything());
  });

  it("shows why a file is no backup and keeps offering the choice", async () => {
    open.mockResolvedValue("/foto.jpg");
    answerCommands({ inspect_backup: () => Promise.reject("el archivo no es un respaldo de Orlenta") });
    render(<BackupsPage />);
    await userEvent.click(screen.getByRole("button", { name: "Elegir respaldo…" }));
    expect(screen.getByRole("alert")).toHaveTextContent("el archivo no es un respaldo de Orlenta");
    expect(screen.getByRole("button", { name: "Elegir respaldo…" })).toBeEnabled();
  });
});
