import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { defaultBindings } from "../../console/shortcuts";
import { shortcutStore } from "../../console/shortcutsStore";
import { ShortcutsPage } from "./ShortcutsPage";

const ipc = vi.hoisted(() => ({ invokeCommand: vi.fn() }));
vi.mock("../../console/updaterIpc", async (original) => ({
  ...(await original<typeof import("../../console/updaterIpc")>()),
  invokeCommand: ipc.invokeCommand,
}));

let stored: string | null = null;

beforeEach(() => {
  vi.spyOn(window.navigator, "platform", "get").mockReturnValue("Win32");
  stored = null;
  shortcutStore.setState({ bindings: defaultBindings });
  ipc.invokeCommand.mockReset();
  ipc.invokeCommand.mockImplementation(async (command: string, args: { key: string; value?: string | null }) => {
    if (command === "get_pref") return stored;
    if (command === "set_pref") {
      stored = args.value ?? null;
      return null;
    }
    throw `Command ${command} not found`;
  });
});

async function renderPage() {
  await act(async () => {
    render(<ShortcutsPage />);
  });
}

function row(label: string) {
  return screen.getByText(label).closest("li") as HTMLElement;
}

async function key(init: KeyboardEventInit) {
  await act(async () => {
    fireEvent.keyDown(window, init);
  });
}

describe("ShortcutsPage", () => {
  it("records a combo, refusing reserved and conflicting ones, and saves it", async () => {
    await renderPage();
    const take = row("Enviar a la salida (TAKE)");
    fireEvent.click(within(take).getByRole("button", { name: "+ Añadir" }));
    expect(within(take).getByRole("button", { name: "Pulsa una tecla…" })).toBeInTheDocument();

    await key({ key: "Shift", shiftKey: true });
    expect(screen.queryByRole("alert")).toBeNull();
    await key({ key: "z", ctrlKey: true });
    expect(screen.getByRole("alert")).toHaveTextContent("Ctrl+Z está reservado por la aplicación.");
    await key({ key: "b" });
    expect(screen.getByRole("alert")).toHaveTextContent("B ya se usa en «Pantalla en negro». Quítalo primero de allí.");
    expect(within(take).getByRole("button", { name: "Pulsa una tecla…" })).toBeInTheDocument();

    await key({ key: "b", ctrlKey: true, shiftKey: true });
    expect(within(take).getByRole("button", { name: "+ Añadir" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(JSON.parse(stored!).take).toEqual(["Enter", "Mod+Shift+B"]);
    expect(within(take).getByText("Ctrl+Shift+B")).toBeInTheDocument();
    expect(Object.keys(JSON.parse(stored!))[0]).toBe("next");
  });

  it("cancels with Escape, stops on a combo the action has, and keeps presses from other handlers", async () => {
    const other = vi.fn();
    window.addEventListener("keydown", other);
    await renderPage();
    const black = row("Pantalla en negro");
    fireEvent.click(within(black).getByRole("button", { name: "+ Añadir" }));
    await key({ key: "Escape" });
    expect(within(black).getByRole("button", { name: "+ Añadir" })).toBeInTheDocument();
    fireEvent.click(within(black).getByRole("button", { name: "+ Añadir" }));
    await key({ key: "b" });
    expect(within(black).getByRole("button", { name: "+ Añadir" })).toBeInTheDocument();
    expect(other).not.toHaveBeenCalled();
    expect(ipc.invokeCommand).not.toHaveBeenCalledWith("set_pref", expect.anything());
    window.removeEventListener("keydown", other);
  });

  it("removes a combo, shows Sin tecla, and resets to the defaults", async () => {
    await renderPage();
    const reset = screen.getByRole("button", { name: "Restaurar valores de fábrica" });
    expect(reset).toBeDisabled();
    const clearAll = row("Limpiar todo");
    await act(async () => {
      fireEvent.click(within(clearAll).getByRole("button", { name: "Quitar Esc" }));
    });
    expect(within(clearAll).getByText("Sin tecla")).toBeInTheDocument();
    expect(JSON.parse(stored!).clearAll).toEqual([]);
    expect(reset).toBeEnabled();
    await act(async () => {
      fireEvent.click(reset);
    });
    expect(ipc.invokeCommand).toHaveBeenLastCalledWith("set_pref", { key: "shortcuts", value: null });
    expect(within(clearAll).getByText("Esc")).toBeInTheDocument();
    expect(reset).toBeDisabled();
  });

  it("shows a failed save and keeps the old bindings", async () => {
    stored = JSON.stringify({ ...defaultBindings, black: ["N"] });
    await renderPage();
    expect(within(row("Pantalla en negro")).getByText("N")).toBeInTheDocument();
    ipc.invokeCommand.mockRejectedValue("la base de datos aún no está lista");
    await act(async () => {
      fireEvent.click(within(row("Pantalla en negro")).getByRole("button", { name: "Quitar N" }));
    });
    expect(screen.getByRole("alert")).toHaveTextContent("la base de datos aún no está lista");
    expect(within(row("Pantalla en negro")).getByText("N")).toBeInTheDocument();
    fireEvent.click(within(row("Limpiar texto")).getByRole("button", { name: "+ Añadir" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows a failed load and keeps the bindings held in the store", async () => {
    ipc.invokeCommand.mockRejectedValueOnce("la base de datos aún no está lista");
    await renderPage();
    expect(screen.getByRole("alert")).toHaveTextContent("la base de datos aún no está lista");
    expect(within(row("Pantalla en negro")).getByText("B")).toBeInTheDocument();
  });

  it("lists the fixed keys", async () => {
    await renderPage();
    expect(screen.getByText("Fijos: Ctrl+Z deshacer · Ctrl+Shift+Z rehacer · Ctrl+K buscar canción.")).toBeInTheDocument();
  });
});
