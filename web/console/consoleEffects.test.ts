import { beforeEach, describe, expect, it, vi } from "vitest";
import { answerCommands, resetShellMock } from "../test/shellMock";
import { showBootNotice } from "./startup";
import { toastStore } from "./toastStore";

vi.mock("../shell", () => import("../test/shellMock"));

const updater = vi.hoisted(() => ({
  found: false,
  status: { kind: "idle" } as { kind: string; version?: string },
  check: vi.fn(),
}));

vi.mock("./updaterService", () => ({
  updaterService: {
    check: (silent: boolean) => {
      updater.check(silent);
      return Promise.resolve(updater.found);
    },
    getStatus: () => updater.status,
    checkOnStartup: async () => {},
  },
}));

const { checkUpdatesFromMenu } = await import("./consoleEffects");

describe("menu://check-updates", () => {
  beforeEach(() => toastStore.setState({ toasts: [] }));

  it.each([
    [true, { kind: "available", version: "2.1.0" }, [{ tone: "info", text: "Hay una versión nueva: 2.1.0." }]],
    [false, { kind: "error" }, [{ tone: "error", text: "No se pudo buscar actualizaciones. Revisa tu conexión." }]],
    [false, { kind: "up-to-date" }, [{ tone: "ok", text: "Orlenta está actualizado." }]],
    [false, { kind: "downloading" }, []],
  ])("found %s with status %j", async (found, status, toasts) => {
    updater.found = found;
    updater.status = status;
    await checkUpdatesFromMenu();
    expect(updater.check).toHaveBeenLastCalledWith(false);
    expect(toastStore.getState().toasts.map(({ tone, text }) => ({ tone, text }))).toEqual(toasts);
  });
});

describe("the start's notice", () => {
  beforeEach(() => {
    resetShellMock();
    toastStore.setState({ toasts: [] });
  });

  it("shows a restore that could not be applied as an error notice, and nothing otherwise", async () => {
    const text = "No se pudo restaurar el respaldo (disco lleno). Orlenta sigue usando la biblioteca anterior, sin cambios.";
    const answers = [text, null];
    answerCommands({ take_boot_notice: () => answers.shift() ?? null });
    await showBootNotice();
    await showBootNotice();
    expect(toastStore.getState().toasts.map(({ tone, text }) => ({ tone, text }))).toEqual([{ tone: "error", text }]);
  });
});
