import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DisplayInfo } from "../../console/settingsApi";
import { answerCommands, fireEvent, invoke, listenerCount, resetShellMock } from "../../test/shellMock";
import { DisplaysPage, toggledKeys } from "./DisplaysPage";

vi.mock("../../shell", () => import("../../test/shellMock"));

function row(index: number, name: string, extra: Partial<DisplayInfo> = {}): DisplayInfo {
  return { index, key: name, name, width: 1920, height: 1080, scaleFactor: 1, isPrimary: false, outputOpen: false, ...extra };
}

let displays: DisplayInfo[];
let stored: string | null;

beforeEach(() => {
  resetShellMock();
  stored = null;
  displays = [
    row(0, "DUMMY0", { isPrimary: true }),
    row(1, "Proyector", { width: 2560, height: 1440, scaleFactor: 1.25 }),
    row(2, "Proyector", { key: "Proyector#2" }),
  ];
  answerCommands({
    list_displays: () => displays,
    get_pref: () => stored,
    set_pref: (args: Record<string, unknown>) => {
      stored = args.value as string;
      return null;
    },
    open_output: (args: Record<string, unknown>) => {
      displays = displays.map((d) => (d.index === args.monitorIndex ? { ...d, outputOpen: true } : d));
      return "output-x";
    },
    close_output: () => null,
    identify_display: () => null,
  });
});

async function renderPage() {
  await act(async () => {
    render(<DisplaysPage />);
  });
}

function rowOf(index: number) {
  return screen.getAllByTestId("display-row")[index];
}

describe("DisplaysPage", () => {
  it("lists the monitors with their number, the primary badge, size and scale", async () => {
    await renderPage();
    expect(screen.getByRole("heading", { name: "Pantallas" })).toBeInTheDocument();
    expect(screen.getAllByTestId("display-row")).toHaveLength(3);
    const first = within(rowOf(0));
    expect(first.getByText("1")).toBeInTheDocument();
    expect(first.getByText("Principal")).toBeInTheDocument();
    expect(within(rowOf(1)).queryByText("Principal")).not.toBeInTheDocument();
    expect(rowOf(1)).toHaveTextContent("2560×1440 · escala 1.25×");
    expect(rowOf(2)).toHaveTextContent("1920×1080 · escala 1×");
    expect(screen.queryByText(/Solo hay una pantalla conectada/)).not.toBeInTheDocument();
  });

  it("warns with a single monitor and says so when there is none", async () => {
    displays = [row(0, "DUMMY0")];
    await renderPage();
    expect(screen.getByText(/Solo hay una pantalla conectada/)).toBeInTheDocument();
    displays = [];
    await userEvent.click(screen.getByRole("button", { name: "Volver a detectar" }));
    expect(await screen.findByText("No se detectó ninguna pantalla.")).toBeInTheDocument();
  });

  it("shows Detectando… until the first load and keeps the rows when a refresh fails", async () => {
    let release: () => void = () => {};
    invoke.mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve(displays))));
    await renderPage();
    expect(screen.getByText("Detectando…")).toBeInTheDocument();
    await act(async () => release());
    expect(screen.getAllByTestId("display-row")).toHaveLength(3);
    invoke.mockImplementationOnce(async () => Promise.reject("no hay pantallas"));
    await userEvent.click(screen.getByRole("button", { name: "Volver a detectar" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("no hay pantallas");
    expect(screen.getAllByTestId("display-row")).toHaveLength(3);
  });

  it("opens an output, then offers to close it; buttons wait while the action runs", async () => {
    await renderPage();
    let finish: () => void = () => {};
    const answer = invoke.getMockImplementation()!;
    invoke.mockImplementation(async (cmd, args) => {
      if (cmd === "open_output") await new Promise<void>((resolve) => (finish = resolve));
      return answer(cmd, args);
    });
    await userEvent.click(within(rowOf(1)).getByRole("button", { name: "Abrir salida" }));
    for (const button of within(rowOf(1)).getAllByRole("button")) expect(button).toBeDisabled();
    expect(within(rowOf(0)).getByRole("button", { name: "Identificar" })).toBeEnabled();
    await act(async () => finish());
    expect(invoke).toHaveBeenCalledWith("open_output", { monitorIndex: 1 });
    expect(await within(rowOf(1)).findByRole("button", { name: "Cerrar salida" })).toBeEnabled();
    await userEvent.click(within(rowOf(1)).getByRole("button", { name: "Cerrar salida" }));
    expect(invoke).toHaveBeenCalledWith("close_output", { monitorIndex: 1 });
    await userEvent.click(within(rowOf(2)).getByRole("button", { name: "Identificar" }));
    expect(invoke).toHaveBeenCalledWith("identify_display", { monitorIndex: 2 });
  });

  it("shows a failed action's text and releases the row", async () => {
    await renderPage();
    invoke.mockImplementation(async (cmd) => {
      if (cmd === "identify_display") throw "monitor 2 no encontrado";
      return cmd === "list_displays" ? displays : null;
    });
    await userEvent.click(within(rowOf(2)).getByRole("button", { name: "Identificar" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("monitor 2 no encontrado");
    expect(within(rowOf(2)).getByRole("button", { name: "Identificar" })).toBeEnabled();
  });

  it("marks monitors for automatic opening by key, each key once", async () => {
    stored = JSON.stringify({ autoOpen: ["otro"] });
    await renderPage();
    const box = within(rowOf(2)).getByRole("checkbox", { name: "Abrir al iniciar" });
    await userEvent.click(box);
    expect(box).toBeChecked();
    expect(JSON.parse(stored!)).toEqual({ autoOpen: ["otro", "Proyector#2"] });
    expect(within(rowOf(1)).getByRole("checkbox")).not.toBeChecked();
    await userEvent.click(box);
    expect(JSON.parse(stored!)).toEqual({ autoOpen: ["otro"] });
    expect(toggledKeys(["a", "b"], "a", true)).toEqual(["b", "a"]);
    expect(invoke).not.toHaveBeenCalledWith("open_output", expect.anything());
  });

  it("shows the saved marks again when saving fails", async () => {
    stored = JSON.stringify({ autoOpen: ["DUMMY0"] });
    await renderPage();
    const answer = invoke.getMockImplementation()!;
    invoke.mockImplementation(async (cmd, args) => {
      if (cmd === "set_pref") throw "la preferencia es demasiado grande";
      return answer(cmd, args);
    });
    await userEvent.click(within(rowOf(0)).getByRole("checkbox"));
    expect(await screen.findByRole("alert")).toHaveTextContent("la preferencia es demasiado grande");
    await waitFor(() => expect(within(rowOf(0)).getByRole("checkbox")).toBeChecked());
  });

  it("refreshes when the monitors change while it is shown", async () => {
    const { unmount } = render(<DisplaysPage />);
    await waitFor(() => expect(listenerCount("displays://changed")).toBe(1));
    displays = [...displays, row(3, "Lateral")];
    await act(async () => fireEvent("displays://changed"));
    await waitFor(() => expect(screen.getAllByTestId("display-row")).toHaveLength(4));
    unmount();
    expect(listenerCount("displays://changed")).toBe(0);
  });
});
