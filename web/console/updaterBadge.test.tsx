import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { UpdateBadge } from "./updaterBadge";
import { createUpdaterService, type DownloadEvent, type UpdaterHost } from "./updaterService";

function setup(events: DownloadEvent[] = [], hold = false) {
  let finish: (rid: number) => void = () => {};
  const host: UpdaterHost = {
    check: vi.fn(async () => ({ rid: 1, currentVersion: "1.0.0", version: "1.4.2", date: null, body: null })),
    download: vi.fn((_rid: number, onEvent: (e: DownloadEvent) => void) => {
      events.forEach(onEvent);
      return hold ? new Promise<number>((resolve) => (finish = resolve)) : Promise.resolve(2);
    }),
    install: vi.fn(async () => {}),
    close: vi.fn(async () => {}),
    restart: vi.fn(async () => {}),
  };
  const service = createUpdaterService(host);
  return { host, service, finish: (rid: number) => finish(rid) };
}

describe("UpdateBadge", () => {
  it("shows download progress as a percentage or as bytes", async () => {
    const withLength = setup([{ event: "Started", data: { contentLength: 200 } }, { event: "Progress", data: { chunkLength: 101 } }], true);
    render(<UpdateBadge onAir={false} service={withLength.service} />);
    await act(async () => {
      await withLength.service.check();
      void withLength.service.download();
    });
    expect(screen.getByText("Descargando v1.4.2 · 51%")).toBeInTheDocument();

    const noLength = setup([{ event: "Started", data: {} }, { event: "Progress", data: { chunkLength: Math.round(3.4 * 1024 * 1024) } }], true);
    render(<UpdateBadge onAir={false} service={noLength.service} />);
    await act(async () => {
      await noLength.service.check();
      void noLength.service.download();
    });
    expect(screen.getByText("Descargando v1.4.2 · 3.4 MB")).toBeInTheDocument();
  });

  it("installs at once off air, and asks for a second click on air", async () => {
    const { host, service } = setup();
    const { unmount } = render(<UpdateBadge onAir={true} service={service} />);
    await act(async () => {
      await service.check();
      await service.download();
    });
    const button = screen.getByRole("button", { name: "v1.4.2 lista · Reiniciar" });
    fireEvent.click(button);
    expect(host.install).not.toHaveBeenCalled();
    expect(button).toHaveTextContent("¿Reiniciar con salida en vivo? Confirmar");
    fireEvent.blur(button);
    expect(button).toHaveTextContent("v1.4.2 lista · Reiniciar");
    fireEvent.click(button);
    expect(host.install).not.toHaveBeenCalled();
    await act(async () => {
      fireEvent.click(button);
    });
    expect(host.install).toHaveBeenCalledWith(1, 2);
    expect(screen.getByText("Instalando v1.4.2…")).toBeInTheDocument();

    const offAir = setup();
    unmount();
    render(<UpdateBadge onAir={false} service={offAir.service} />);
    await act(async () => {
      await offAir.service.check();
      await offAir.service.download();
    });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "v1.4.2 lista · Reiniciar" }));
    });
    expect(offAir.host.install).toHaveBeenCalled();
  });

  it("shows a loud error until dismissed and hides a silent one", async () => {
    const { host, service } = setup();
    (host.check as ReturnType<typeof vi.fn>).mockRejectedValueOnce("sin red").mockRejectedValueOnce("sin red");
    const { container } = render(<UpdateBadge onAir={false} service={service} />);
    await act(async () => {
      await service.check(true);
    });
    expect(container).toBeEmptyDOMElement();
    await act(async () => {
      await service.check(false);
    });
    const button = screen.getByRole("button", { name: "Error de actualización ✕" });
    expect(button).toHaveAttribute("title", "sin red");
    fireEvent.click(button);
    expect(container).toBeEmptyDOMElement();
    expect(service.getStatus().kind).toBe("idle");
  });
});
