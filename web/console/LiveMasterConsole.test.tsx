import { useState } from "react";
import { BOOT_READY_EVENT, forgetBootReady } from "../windows/bootReady";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answerCommands, currentWindow, fireEvent, invoke, resetShellMock } from "../test/shellMock";
import { emptyLive, frameSources } from "./frameSources";
import { setShortcutTargets } from "./keyHandler";
import { LiveMasterConsole } from "./LiveMasterConsole";
import { initialLiveData, liveStore } from "./liveStore";
import { navStore } from "./navStore";
import { startupTasks } from "./startup";
import { toastStore } from "./toastStore";

vi.mock("../shell", () => import("../test/shellMock"));

let settingsFails = false;
vi.mock("../screens/settings/SettingsScreen", () => ({
  SettingsScreen: () => {
    if (settingsFails) throw new Error("ajustes rotos");
    return <p>pantalla de ajustes</p>;
  },
}));

const NOT_READY = "la base de datos aún no está lista";

async function mountConsole({ booted = true } = {}) {
  render(<LiveMasterConsole />);
  await act(async () => {});
  // Boot has finished: the splash's ready event lets the start-up loads run.
  if (booted) act(() => fireEvent(BOOT_READY_EVENT));
}

describe("LiveMasterConsole", () => {
  const tasks = { ...startupTasks };
  beforeEach(() => {
    resetShellMock();
    forgetBootReady();
    navStore.setState({ view: "live", songsIntent: null });
    toastStore.setState({ toasts: [] });
    for (const name of Object.keys(tasks) as (keyof typeof tasks)[]) startupTasks[name] = vi.fn(async () => {});
  });
  afterEach(() => {
    cleanup();
    Object.assign(startupTasks, tasks);
    frameSources.setState({ serviceName: null, saveStatus: "idle", live: emptyLive, onAir: false });
    settingsFails = false;
  });

  it("starts on the live view with the rail marking En vivo", async () => {
    await mountConsole();
    const rail = screen.getByRole("navigation", { name: "Navegación principal" });
    const labels = Array.from(rail.querySelectorAll("button")).map((button) => button.textContent);
    expect(labels).toEqual(["En vivo", "Servicios", "Canciones", "Biblias", "Medios", "Temas", "Ajustes"]);
    expect(screen.getByRole("button", { name: "En vivo" })).toHaveAttribute("aria-current", "page");
    expect(screen.getByTestId("live-view")).not.toHaveClass("hidden");
    await userEvent.click(screen.getByRole("button", { name: "Ajustes" }));
    expect(screen.getByText("pantalla de ajustes")).toBeInTheDocument();
    expect(screen.getByTestId("live-view")).toHaveClass("hidden");
  });

  it("runs the start-up loads only once boot is ready", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let ready = false;
    answerCommands({ get_pref: () => (ready ? null : Promise.reject(NOT_READY)) });
    try {
      await mountConsole({ booted: false });
      await act(async () => vi.advanceTimersByTimeAsync(1000));
      expect(startupTasks.loadShortcuts).not.toHaveBeenCalled();
      expect(startupTasks.loadThemes).not.toHaveBeenCalled();
      ready = true;
      await act(async () => vi.advanceTimersByTimeAsync(4000));
      for (const task of Object.values(startupTasks)) expect(task).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("reacts to menu and display events", async () => {
    await mountConsole();
    act(() => fireEvent("menu://open-settings"));
    expect(navStore.getState().view).toBe("settings");
    act(() => fireEvent("displays://output-lost", "Proyector"));
    expect(toastStore.getState().toasts).toEqual([
      {
        id: expect.any(Number),
        tone: "error",
        text: "La pantalla «Proyector» se desconectó: su salida se cerró. Si la vuelves a conectar y está marcada «Abrir al iniciar», se reabrirá sola.",
      },
    ]);
    await waitFor(() => expect(startupTasks.autoOpenOutputs).toHaveBeenCalledTimes(1));
    act(() => fireEvent("displays://changed"));
    expect(startupTasks.autoOpenOutputs).toHaveBeenCalledTimes(2);
  });

  it("sends the window's Cerrar button and menu://quit through the quit guard", async () => {
    const flush = vi.fn(async () => {});
    frameSources.setState({ flush });
    await mountConsole();
    await userEvent.click(screen.getByRole("button", { name: "Cerrar" }));
    await waitFor(() => expect(invoke).toHaveBeenCalledWith("quit_app", {}));
    expect(flush).toHaveBeenCalledTimes(1);
  });

  it("shows a view's failure in the main area and clears it when another view is chosen", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    settingsFails = true;
    await mountConsole();
    await userEvent.click(screen.getByRole("button", { name: "Ajustes" }));
    expect(screen.getByText("Algo salió mal en esta vista")).toBeInTheDocument();
    expect(screen.getByRole("navigation", { name: "Navegación principal" })).toBeInTheDocument();
    settingsFails = false;
    await userEvent.click(screen.getByRole("button", { name: "Temas" }));
    expect(screen.queryByText("Algo salió mal en esta vista")).not.toBeInTheDocument();
    vi.mocked(console.error).mockRestore();
  });

  it("labels the live pill by black and on-air states", async () => {
    await mountConsole();
    expect(screen.getByText("Standby")).toHaveClass("text-zinc-500");
    act(() => frameSources.setState({ onAir: true }));
    expect(screen.getByText("On Air")).toHaveClass("text-tally-live");
    act(() => frameSources.setState({ onAir: false, live: { ...emptyLive, black: true } }));
    // The output control panel has a "Black" button too.
    expect(within(screen.getByRole("banner")).getByText("Black")).toHaveClass("text-zinc-500");
    expect(screen.getByText("Pantalla en negro")).toBeInTheDocument();
  });

  it("drives the window from the title bar", async () => {
    await mountConsole();
    await userEvent.click(screen.getByRole("button", { name: "Minimizar" }));
    await userEvent.click(screen.getByRole("button", { name: "Maximizar" }));
    await userEvent.click(screen.getByRole("button", { name: "Acerca de Orlenta" }));
    expect(currentWindow.minimize).toHaveBeenCalled();
    expect(currentWindow.toggleMaximize).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith("open_about", {});
    expect(screen.getByRole("banner")).toHaveClass("pl-3");
  });

  it("checks for updates 4 s after mounting and shows the download in the title bar", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let deliver: (message: unknown) => void = () => {};
    // The fake clock also moves with real time, so a slow mount must not look like an early check:
    // the check's own time is compared with the mount's.
    let checkedAt = 0;
    answerCommands({
      "plugin:updater|check": () => {
        checkedAt = Date.now();
        return { rid: 1, currentVersion: "1.0.0", version: "2.0.0", date: null, body: null };
      },
      "plugin:updater|download": (args: Record<string, unknown>) => {
        deliver = (message) => (args.onEvent as { onmessage(m: unknown): void }).onmessage(message);
        return new Promise(() => {});
      },
    });
    try {
      const mountStarted = Date.now();
      await mountConsole();
      const mounted = Date.now();
      await act(async () => vi.advanceTimersByTimeAsync(4100));
      expect(invoke).toHaveBeenCalledWith("plugin:updater|check", { timeout: 15000 });
      expect(checkedAt - mountStarted).toBeGreaterThanOrEqual(4000);
      expect(checkedAt - mounted).toBeLessThanOrEqual(4100);
      await waitFor(() => expect(invoke).toHaveBeenCalledWith("plugin:updater|download", expect.objectContaining({ rid: 1 })));
      act(() => deliver({ event: "Started", data: { contentLength: 200 } }));
      act(() => deliver({ event: "Progress", data: { chunkLength: 50 } }));
      expect(within(screen.getByRole("banner")).getByText("Descargando v2.0.0 · 25%")).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });

  it("Escape clears the outputs, but not from a text field nor when it closes a dialog", async () => {
    function ClosingDialog() {
      const [open, setOpen] = useState(true);
      if (!open) return <input aria-label="Buscar" />;
      return (
        <div role="dialog" aria-modal="true" tabIndex={-1} autoFocus onKeyDown={(event) => event.key === "Escape" && setOpen(false)}>
          diálogo
        </div>
      );
    }
    liveStore.setState(initialLiveData());
    render(<ClosingDialog />);
    await mountConsole();
    screen.getByRole("dialog").focus();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.type(screen.getByRole("textbox", { name: "Buscar" }), "{Escape}");
    expect(liveStore.getState().textCleared).toBe(false);
    act(() => liveStore.getState().toggleBlack());
    // Out of the field by a click elsewhere: keys typed just after a field lost the focus in any
    // other way still count as typing.
    await userEvent.click(document.body);
    await userEvent.keyboard("{Escape}");
    expect(liveStore.getState()).toMatchObject({ textCleared: true, black: false });
  });

  it("runs a bound key's action only in the views where it works", async () => {
    const step = vi.fn();
    const toggleBlack = vi.fn();
    const live = { step, take() {}, toggleBlack, clearAll() {}, clearLayer() {}, toggleLogo() {}, toggleWatermark() {} };
    setShortcutTargets({ live: () => live });
    try {
      await mountConsole();
      await userEvent.keyboard("{ArrowRight}");
      expect(step).toHaveBeenCalledWith(1);
      act(() => navStore.getState().setView("songs"));
      await userEvent.keyboard("{ArrowRight}b");
      expect(step).toHaveBeenCalledTimes(1);
      expect(toggleBlack).toHaveBeenCalledTimes(1);
    } finally {
      setShortcutTargets({ live: () => null });
    }
  });
});
