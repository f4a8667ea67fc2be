import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AboutWindow, formatBuildDate } from "./AboutWindow";

const shell = vi.hoisted(() => ({
  appVersion: vi.fn(),
  close: vi.fn(async () => {}),
}));
vi.mock("../shell", async (original) => {
  const actual = await original<typeof import("../shell")>();
  return { ...actual, appVersion: shell.appVersion, currentWindow: { label: "about", close: shell.close } };
});

const ipc = vi.hoisted(() => ({ invokeCommand: vi.fn() }));
vi.mock("../console/updaterIpc", async (original) => ({
  ...(await original<typeof import("../console/updaterIpc")>()),
  invokeCommand: ipc.invokeCommand,
}));

beforeEach(() => {
  shell.appVersion.mockReset();
  shell.close.mockClear();
  ipc.invokeCommand.mockReset();
});

function row(term: string) {
  return screen.getByText(term).nextElementSibling as HTMLElement;
}

describe("AboutWindow", () => {
  it("shows … until the version answers, then the version with its commit", async () => {
    let answerVersion: (version: string) => void = () => {};
    shell.appVersion.mockReturnValue(new Promise<string>((resolve) => (answerVersion = resolve)));
    render(<AboutWindow />);
    expect(row("Versión")).toHaveTextContent("…");
    expect(row("Compilación")).toHaveTextContent("…");
    expect(row("Canal")).toHaveTextContent("Estable");
    await act(async () => answerVersion("1.4.2"));
    expect(row("Versión").textContent).toMatch(/^1\.4\.2 \([0-9a-f]{7}\)$/);
  });

  it("closes with Escape and with the close button", async () => {
    shell.appVersion.mockResolvedValue("1.0.0");
    render(<AboutWindow />);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Cerrar" }));
    expect(shell.close).toHaveBeenCalledTimes(2);
  });

  it("checks for updates and shows a line by the status", async () => {
    shell.appVersion.mockResolvedValue("1.0.0");
    // Each check waits until the test settles it.
    let settle: { resolve(value: unknown): void; reject(reason: unknown): void } = { resolve() {}, reject() {} };
    ipc.invokeCommand.mockImplementation((command: string) =>
      command === "plugin:updater|check"
        ? new Promise((resolve, reject) => (settle = { resolve, reject }))
        : Promise.resolve(null),
    );
    render(<AboutWindow />);
    const button = screen.getByRole("button", { name: "Buscar actualizaciones" });
    expect(screen.queryByRole("status")).toBeNull();

    fireEvent.click(button);
    expect(button).toBeDisabled();
    expect(screen.getByRole("status")).toHaveTextContent("Buscando…");
    await act(async () => settle.resolve(null));
    expect(screen.getByRole("status")).toHaveTextContent("Tienes la versión más reciente.");

    fireEvent.click(button);
    await act(async () => settle.resolve({ rid: 3, currentVersion: "1.0.0", version: "1.4.2", date: null, body: null }));
    expect(screen.getByRole("status")).toHaveTextContent("Hay una versión nueva: 1.4.2. Se instala desde la ventana principal.");

    fireEvent.click(button);
    await act(async () => settle.reject("sin red"));
    expect(screen.getByRole("status")).toHaveTextContent("No se pudo consultar. Revisa tu conexión.");
    expect(button).toBeEnabled();
  });

  it("opens links through open_external and shows the e-mail as plain text", async () => {
    shell.appVersion.mockResolvedValue("1.0.0");
    ipc.invokeCommand.mockResolvedValue(null);
    render(<AboutWindow />);
    fireEvent.click(screen.getByRole("button", { name: "Licencias de terceros" }));
    expect(ipc.invokeCommand).toHaveBeenCalledWith("open_external", {
      url: "https://github.com/tamrisk/orlenta/blob/main/THIRD_PARTY_LICENSES.md",
    });
    const email = screen.getByText("soporte@tamrisk.com");
    expect(email.tagName).toBe("SPAN");
    expect(email.closest("a,button")).toBeNull();
  });
});

describe("formatBuildDate", () => {
  it("writes the local date in Spanish, or a dash", () => {
    expect(formatBuildDate("2026-05-03T12:00:00.000Z")).toBe("3 de mayo de 2026");
    expect(formatBuildDate("no es una fecha")).toBe("—");
    expect(formatBuildDate("")).toBe("—");
  });
});
