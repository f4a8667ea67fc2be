import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, resetShellMock } from "../test/shellMock";
import { autoOpenOutputs } from "./outputs";
import type { DisplayInfo } from "./settingsApi";

vi.mock("../shell", () => import("../test/shellMock"));

afterEach(resetShellMock);

const logLines = () => invoke.mock.calls.filter(([cmd]) => cmd === "log_client").map(([, args]) => args);

function row(index: number, key: string, outputOpen = false): DisplayInfo {
  return { index, key, name: key, width: 1920, height: 1080, scaleFactor: 1, isPrimary: index === 0, outputOpen };
}

function api(autoOpen: string[], rows: DisplayInfo[]) {
  const log: string[] = [];
  let pending = 0;
  return {
    log,
    getDisplays: vi.fn(async () => ({ autoOpen })),
    listDisplays: vi.fn(async () => rows),
    openOutput: vi.fn(async (index: number) => {
      expect(pending).toBe(0); // one opening at a time
      pending++;
      await new Promise((resolve) => setTimeout(resolve, 1));
      pending--;
      if (index === 9) throw "monitor 9 no encontrado";
      log.push(`open ${index}`);
      return `output-${index}`;
    }),
  };
}

describe("autoOpenOutputs", () => {
  it("opens the marked monitors without an output, one after the other, in list order", async () => {
    const fake = api(["C", "A", "gone"], [row(0, "A"), row(1, "B"), row(2, "C"), row(3, "D", false)]);
    await autoOpenOutputs(fake);
    expect(fake.log).toEqual(["open 0", "open 2"]);
  });

  it("skips outputs already open", async () => {
    const fake = api(["A", "B"], [row(0, "A", true), row(1, "B")]);
    await autoOpenOutputs(fake);
    expect(fake.log).toEqual(["open 1"]);
  });

  it("stops at the first failure, leaves the rows after it and logs why", async () => {
    const fake = api(["A", "B", "C"], [row(0, "A"), row(9, "B"), row(2, "C")]);
    await expect(autoOpenOutputs(fake)).resolves.toBeUndefined();
    expect(fake.log).toEqual(["open 0"]);
    expect(logLines()).toEqual([
      { level: "error", message: "No se pudo abrir la salida de «B», marcada «Abrir al iniciar»: monitor 9 no encontrado" },
    ]);
  });

  it("opens nothing when the configuration cannot be read, and logs why", async () => {
    const fake = api([], [row(0, "A")]);
    fake.getDisplays.mockRejectedValueOnce("la base de datos aún no está lista");
    await expect(autoOpenOutputs(fake)).resolves.toBeUndefined();
    expect(fake.openOutput).not.toHaveBeenCalled();
    expect(logLines()).toEqual([
      { level: "error", message: "No se pudieron abrir las salidas marcadas «Abrir al iniciar»: la base de datos aún no está lista" },
    ]);
  });

  it("writes no line when every marked output opens", async () => {
    await autoOpenOutputs(api(["A"], [row(0, "A")]));
    expect(logLines()).toEqual([]);
  });
});
