import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answerCommands, invoke, resetShellMock, save } from "../../test/shellMock";
import { settingsApi } from "../../console/settingsApi";
import { AppearancePage } from "./AppearancePage";
import { BackupsPage } from "./BackupsPage";
import { fileStamp } from "./fileStamp";
import { SettingsScreen } from "./SettingsScreen";

vi.mock("../../shell", () => import("../../test/shellMock"));

beforeEach(() => {
  resetShellMock();
  localStorage.clear();
});

describe("SettingsScreen", () => {
  it("lists the sections in order and opens at Mi iglesia", async () => {
    const { unmount } = render(<SettingsScreen />);
    const nav = screen.getByRole("navigation", { name: "Secciones de ajustes" });
    expect(Array.from(nav.querySelectorAll("button")).map((button) => button.textContent)).toEqual([
      "Mi iglesia",
      "Personalización",
      "Pantallas",
      "Atajos",
      "Respaldos",
    ]);
    expect(screen.getByRole("button", { name: "Mi iglesia" })).toHaveAttribute("aria-current", "page");
    await userEvent.click(screen.getByRole("button", { name: "Personalización" }));
    expect(screen.getByRole("radiogroup", { name: "Tema de la aplicación" })).toBeInTheDocument();
    unmount();
    render(<SettingsScreen />);
    expect(screen.getByRole("button", { name: "Mi iglesia" })).toHaveAttribute("aria-current", "page");
  });
});

describe("AppearancePage", () => {
  afterEach(() => {
    document.documentElement.removeAttribute("data-theme");
    document.documentElement.className = "dark";
  });

  it("marks the stored mode, applies a choice at once and explains the system mode", async () => {
    window.matchMedia = vi.fn(() => ({ matches: true, addEventListener() {}, removeEventListener() {} })) as never;
    localStorage.setItem("orlenta.appearance", "dark");
    render(<AppearancePage />);
    expect(screen.getByRole("radio", { name: /Oscuro/ })).toHaveAttribute("aria-checked", "true");
    await userEvent.click(screen.getByRole("radio", { name: /Claro/ }));
    expect(screen.getByRole("radio", { name: /Claro/ })).toHaveAttribute("aria-checked", "true");
    expect(localStorage.getItem("orlenta.appearance")).toBe("light");
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(screen.queryByText(/Ahora mismo/)).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("radio", { name: /Sistema/ }));
    expect(localStorage.getItem("orlenta.appearance")).toBeNull();
    expect(screen.getByText("Ahora mismo tu sistema está en modo oscuro.")).toBeInTheDocument();
  });
});

describe("Soporte", () => {
  const chosen = "/home/ana/Orlenta-registro.zip";

  it.each([
    [3, "Registro guardado (3 archivos). Envíalo a soporte junto con la descripción del problema."],
    [1, "Registro guardado (1 archivo). Envíalo a soporte junto con la descripción del problema."],
    [0, "Todavía no hay registros que exportar."],
  ])("reports %i exported files", async (count, text) => {
    save.mockResolvedValue(chosen);
    answerCommands({ export_logs: count });
    render(<BackupsPage />);
    await userEvent.click(screen.getByRole("button", { name: "Exportar registro…" }));
    expect(invoke).toHaveBeenCalledWith("export_logs", { path: chosen });
    expect(screen.getByRole("status")).toHaveTextContent(text);
    expect(screen.getByRole("button", { name: "Exportar registro…" })).toBeEnabled();
  });

  it("offers a stamped default name and shows a failure in the error tone", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, now: new Date(Date.UTC(2026, 2, 5, 7, 4)) });
    save.mockResolvedValue(chosen);
    let fail!: (reason: unknown) => void;
    answerCommands({ export_logs: () => new Promise((_, reject) => (fail = reject)) });
    render(<BackupsPage />);
    await userEvent.click(screen.getByRole("button", { name: "Exportar registro…" }));
    expect(save).toHaveBeenCalledWith({
      title: "Guardar registro para soporte",
      defaultPath: "Orlenta-registro-20260305-0704.zip",
      filters: [{ name: "Registro (zip)", extensions: ["zip"] }],
    });
    expect(screen.getByRole("button", { name: "Exportar registro…" })).toBeDisabled();
    await act(async () => fail("Permiso denegado (os error 13)"));
    expect(screen.getByRole("alert")).toHaveTextContent("Permiso denegado (os error 13)");
    expect(screen.getByRole("button", { name: "Exportar registro…" })).toBeEnabled();
    vi.useRealTimers();
  });

  it("changes nothing when the save dialog is cancelled", async () => {
    save.mockResolvedValueOnce(chosen).mockResolvedValueOnce(null);
    answerCommands({ export_logs: 2 });
    render(<BackupsPage />);
    await userEvent.click(screen.getByRole("button", { name: "Exportar registro…" }));
    await userEvent.click(screen.getByRole("button", { name: "Exportar registro…" }));
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("status")).toHaveTextContent("Registro guardado (2 archivos)");
  });

  it("stamps in UTC", () => {
    expect(fileStamp(new Date(Date.UTC(2026, 11, 31, 23, 59)))).toBe("20261231-2359");
  });
});

describe("settingsApi", () => {
  it.each([
    [null, null],
    ["", null],
    ["null", null],
    ["no es json", null],
    ['{"a":1}', { a: 1 }],
  ])("readJsonPref of %j", async (stored, value) => {
    answerCommands({ get_pref: stored });
    const { readJsonPref } = await import("../../console/settingsApi");
    expect(await readJsonPref("shortcuts")).toEqual(value);
    expect(invoke).toHaveBeenCalledWith("get_pref", { key: "shortcuts" });
  });

  it("passes a command failure on", async () => {
    answerCommands({ get_pref: () => Promise.reject("la base de datos aún no está lista") });
    await expect(settingsApi.getDisplays()).rejects.toBe("la base de datos aún no está lista");
  });

  it.each([
    [null, []],
    ['{"autoOpen":["A",1,null,"B"]}', ["A", "B"]],
    ['{"autoOpen":"A"}', []],
    ["[1,2]", []],
  ])("getDisplays of %j", async (stored, autoOpen) => {
    answerCommands({ get_pref: stored });
    expect(await settingsApi.getDisplays()).toEqual({ autoOpen });
  });

  it("writes and resets preferences as JSON text", async () => {
    await settingsApi.saveDisplays({ autoOpen: ["DELL#2"] });
    await settingsApi.resetShortcuts();
    expect(invoke.mock.calls).toEqual([
      ["set_pref", { key: "displays_config", value: '{"autoOpen":["DELL#2"]}' }],
      ["set_pref", { key: "shortcuts", value: null }],
    ]);
  });
});
