import { afterEach, describe, expect, it, vi } from "vitest";
import { answerCommands, fireEvent, listenerCount, resetShellMock } from "../test/shellMock";
import { BOOT_READY_EVENT, forgetBootReady, waitForBootReady } from "./bootReady";

vi.mock("../shell", () => import("../test/shellMock"));

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("waitForBootReady", () => {
  afterEach(() => {
    vi.useRealTimers();
    resetShellMock();
    forgetBootReady();
  });

  it("a wait that starts after the ready signal goes on at once, without probing or listening", async () => {
    const first = waitForBootReady(async () => false, 60_000);
    await flush();
    fireEvent(BOOT_READY_EVENT);
    await first.ready;
    const probe = vi.fn(async () => false);
    const later = vi.fn();
    waitForBootReady(probe, 60_000, 60_000, 0).ready.then(later);
    await flush();
    expect(later).toHaveBeenCalled();
    expect(probe).not.toHaveBeenCalled();
    expect(listenerCount(BOOT_READY_EVENT)).toBe(0);
  });

  it("keeps probing, less and less often, while the database is not ready, then resolves", async () => {
    vi.useFakeTimers();
    let open = false;
    const probes: number[] = [];
    answerCommands({
      get_pref: () => {
        probes.push(Date.now());
        return open ? null : Promise.reject("la base de datos aún no está lista");
      },
    });
    const ready = vi.fn();
    waitForBootReady(undefined, 250, 1000, 0).ready.then(ready);
    await vi.advanceTimersByTimeAsync(4000);
    expect(ready).not.toHaveBeenCalled();
    const gaps = probes.slice(1).map((time, index) => time - probes[index]);
    expect(gaps).toEqual([250, 500, 1000, 1000, 1000]);
    open = true;
    await vi.advanceTimersByTimeAsync(1000);
    expect(ready).toHaveBeenCalled();
    expect(listenerCount(BOOT_READY_EVENT)).toBe(0);
  });

  it("does not probe before an ordinary boot has had time to announce itself", async () => {
    vi.useFakeTimers();
    const probe = vi.fn(async () => false);
    const wait = waitForBootReady(probe);
    await vi.advanceTimersByTimeAsync(1500);
    fireEvent(BOOT_READY_EVENT);
    await expect(wait.ready).resolves.toBeUndefined();
    expect(probe).not.toHaveBeenCalled();
  });

  it("resolves on the ready event without waiting for the next probe", async () => {
    const wait = waitForBootReady(async () => false, 60_000);
    await flush();
    fireEvent(BOOT_READY_EVENT);
    await expect(wait.ready).resolves.toBeUndefined();
  });

  it("treats other failures of the probe as an open database", async () => {
    answerCommands({ get_pref: () => Promise.reject("preferencia desconocida: displays_config") });
    await expect(waitForBootReady(undefined, 250, 4000, 0).ready).resolves.toBeUndefined();
  });

  it("stops probing and listening when cancelled", async () => {
    vi.useFakeTimers();
    const probe = vi.fn(async () => false);
    const wait = waitForBootReady(probe, 100, 4000, 0);
    await vi.advanceTimersByTimeAsync(250);
    const calls = probe.mock.calls.length;
    wait.cancel();
    await vi.advanceTimersByTimeAsync(1000);
    expect(probe.mock.calls.length).toBe(calls);
    expect(listenerCount(BOOT_READY_EVENT)).toBe(0);
  });
});
