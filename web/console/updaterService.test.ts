import { describe, expect, it, vi, type Mock } from "vitest";
import { createUpdaterService, formatBytes, ON_AIR_REFUSAL, type DownloadEvent, type UpdaterHost } from "./updaterService";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const offer = (version = "1.1.0", rid = 7) => ({ rid, currentVersion: "1.0.0", version, date: null, body: "Notas" });

type MockHost = { [K in keyof UpdaterHost]: Mock<UpdaterHost[K]> };

function fakeHost(overrides: Partial<UpdaterHost> = {}): MockHost {
  const host = {
    check: vi.fn<UpdaterHost["check"]>(async () => offer()),
    download: vi.fn<UpdaterHost["download"]>(async () => 8),
    install: vi.fn<UpdaterHost["install"]>(async () => {}),
    close: vi.fn<UpdaterHost["close"]>(async () => {}),
    restart: vi.fn<UpdaterHost["restart"]>(async () => {}),
  };
  for (const [key, fn] of Object.entries(overrides)) (host as Record<string, unknown>)[key] = vi.fn(fn);
  return host;
}

describe("updaterService", () => {
  it("checks, downloads with progress and installs", async () => {
    const events: DownloadEvent[] = [
      { event: "Started", data: { contentLength: 100 } },
      { event: "Progress", data: { chunkLength: 40 } },
      { event: "Progress", data: { chunkLength: 60 } },
      { event: "Finished" },
    ];
    const host = fakeHost({
      download: vi.fn(async (_rid: number, onEvent: (e: DownloadEvent) => void) => {
        events.forEach(onEvent);
        return 8;
      }),
    });
    const service = createUpdaterService(host);
    const seen: string[] = [];
    service.subscribe(() => {
      const s = service.getStatus();
      seen.push(s.kind === "downloading" ? `downloading ${s.downloaded}/${s.total}` : s.kind);
    });

    expect(await service.check(false)).toBe(true);
    expect(host.check).toHaveBeenCalledWith(15000);
    expect(service.getStatus()).toEqual({ kind: "available", version: "1.1.0", currentVersion: "1.0.0", notes: "Notas", date: null });
    await service.download();
    await service.installAndRelaunch({ isLive: false });
    expect(host.install).toHaveBeenCalledWith(7, 8);
    expect(host.restart).toHaveBeenCalled();
    expect(seen).toEqual([
      "checking",
      "available",
      "downloading 0/null",
      "downloading 0/100",
      "downloading 40/100",
      "downloading 100/100",
      "downloading 100/100",
      "ready",
      "installing",
    ]);
  });

  it("ends up-to-date or in a silent or shown error, and releases the held update", async () => {
    const host = fakeHost();
    const service = createUpdaterService(host, () => 1234);
    await service.check();
    host.check.mockResolvedValueOnce(null);
    expect(await service.check()).toBe(false);
    expect(host.close).toHaveBeenCalledWith(7);
    expect(service.getStatus()).toEqual({ kind: "up-to-date", checkedAt: 1234 });

    host.check.mockRejectedValueOnce("sin red");
    expect(await service.check(true)).toBe(false);
    expect(service.getStatus()).toEqual({ kind: "error", message: "sin red", silent: true });
    host.check.mockRejectedValueOnce(new Error("tiempo agotado"));
    await service.check(false);
    expect(service.getStatus()).toEqual({ kind: "error", message: "tiempo agotado", silent: false });
    service.dismiss();
    expect(service.getStatus()).toEqual({ kind: "idle" });
  });

  it("a failed close is ignored and a failed check keeps the held update", async () => {
    const host = fakeHost({ close: vi.fn(async () => Promise.reject("no such resource")) });
    const service = createUpdaterService(host);
    await service.check();
    host.check.mockRejectedValueOnce("caído");
    await service.check();
    expect(host.close).not.toHaveBeenCalled();
    host.check.mockResolvedValueOnce(offer("1.2.0", 9));
    expect(await service.check()).toBe(true);
    expect(host.close).toHaveBeenCalledWith(7);
  });

  it("refuses a second check while busy and acts only from the right state", async () => {
    const pendingCheck = deferred<ReturnType<typeof offer> | null>();
    const host = fakeHost({ check: vi.fn(() => pendingCheck.promise) });
    const service = createUpdaterService(host);
    await service.download();
    await service.installAndRelaunch({ isLive: false });
    expect(host.download).not.toHaveBeenCalled();
    expect(host.install).not.toHaveBeenCalled();

    const first = service.check();
    expect(await service.check()).toBe(false);
    expect(host.check).toHaveBeenCalledTimes(1);
    pendingCheck.resolve(offer());
    await first;
    service.dismiss();
    expect(service.getStatus().kind).toBe("available");

    const pendingDownload = deferred<number>();
    host.download.mockReturnValueOnce(pendingDownload.promise);
    const downloading = service.download();
    expect(await service.check()).toBe(false);
    pendingDownload.reject("conexión perdida");
    await downloading;
    expect(service.getStatus()).toEqual({ kind: "error", message: "Descarga fallida: conexión perdida", silent: false });
  });

  it("refuses to install while on air unless forced, and reports a failed install", async () => {
    const host = fakeHost({ install: vi.fn(async () => Promise.reject("permiso denegado")) });
    const service = createUpdaterService(host);
    await service.check();
    await service.download();
    await expect(service.installAndRelaunch({ isLive: true })).rejects.toThrow(ON_AIR_REFUSAL);
    expect(service.getStatus()).toEqual({ kind: "ready", version: "1.1.0" });
    await service.installAndRelaunch({ isLive: true, force: true });
    expect(host.restart).not.toHaveBeenCalled();
    expect(service.getStatus()).toEqual({ kind: "error", message: "Instalación fallida: permiso denegado", silent: false });
  });

  it("checks on startup after the delay and downloads what it finds", async () => {
    vi.useFakeTimers();
    try {
      const host = fakeHost();
      const service = createUpdaterService(host);
      const done = service.checkOnStartup();
      await vi.advanceTimersByTimeAsync(3999);
      expect(host.check).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1);
      await done;
      expect(host.download).toHaveBeenCalledWith(7, expect.any(Function));
      expect(service.getStatus().kind).toBe("ready");

      const manual = createUpdaterService(fakeHost({ check: vi.fn(async () => Promise.reject("sin red")) }));
      await manual.checkOnStartup({ delayMs: 0 });
      expect(manual.getStatus()).toEqual({ kind: "error", message: "sin red", silent: true });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [10239, "10.0 KB"],
    [10240, "10 KB"],
    [1048575, "1024 KB"],
    [1048576, "1.0 MB"],
    [1000000, "977 KB"],
    [Math.round(3.4 * 1024 * 1024), "3.4 MB"],
    [5 * 1024 ** 4, "5120 GB"],
  ])("%d gives %s", (n, text) => {
    expect(formatBytes(n)).toBe(text);
  });
});
