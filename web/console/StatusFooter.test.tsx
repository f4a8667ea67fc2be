import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appVersion, resetShellMock } from "../test/shellMock";
import { emptyLive, frameSources, type LiveSnapshot, type ResolvedItemSummary } from "./frameSources";
import { liveText, overlayText, serviceCounts, StatusFooter } from "./StatusFooter";
import { formatClock } from "./useClock";

vi.mock("../shell", () => import("../test/shellMock"));

const item = (id: string, kind: string, slides: number, title = id): ResolvedItemSummary => ({
  id,
  kind,
  title,
  slides: Array.from({ length: slides }, () => ({})),
});

const service = [item("h", "header", 1), item("s", "song", 3, "Cuán grande es Él"), item("t", "text", 1)];
const live = (change: Partial<LiveSnapshot>): LiveSnapshot => ({ ...emptyLive, items: service, ...change });

describe("footer texts", () => {
  it.each([
    [service, "idle", "2 elementos · 5 diap."],
    [[item("s", "song", 3)], "saved", "1 elemento · 3 diap. · Guardado"],
    [[], "dirty", "0 elementos · 0 diap. · Cambios sin guardar…"],
    [service, "saving", "2 elementos · 5 diap. · Guardando…"],
    [service, "error", "2 elementos · 5 diap. · Error al guardar"],
  ] as const)("counts %#", (items, status, text) => {
    expect(serviceCounts([...items], status)).toBe(text);
  });

  it.each([
    [live({}), "En espera"],
    [live({ live: { itemId: "s", index: 1 } }), "Cuán grande es Él · diapositiva 2 de 3"],
    [live({ live: { itemId: "gone", index: 0 } }), "En espera"],
    [live({ live: { itemId: "s", index: 0 }, black: true }), "Pantalla en negro"],
  ])("live segment %#", (snapshot, text) => {
    expect(liveText(snapshot)).toBe(text);
  });

  it.each([
    [{}, null],
    [{ alertShown: true, loopRunning: true }, "Alerta · Bucle de anuncios activo"],
    [{ alertShown: true, lowerThirdShown: true, loopRunning: true }, "Alerta · Título · Bucle de anuncios activo"],
    [{ lowerThirdShown: true }, "Título activo"],
  ])("overlays %j", (change, text) => {
    expect(overlayText(live(change))).toBe(text);
  });
});

describe("StatusFooter", () => {
  beforeEach(() => {
    resetShellMock();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    vi.setSystemTime(new Date(2026, 11, 17, 9, 5, 7));
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    frameSources.setState({ serviceName: null, saveStatus: "idle", live: emptyLive, onAir: false });
  });

  it("shows no service, standby, the credit with the version, and a clock that renews at each turn of the second", async () => {
    vi.setSystemTime(new Date(2026, 11, 17, 9, 5, 7, 600));
    render(<StatusFooter />);
    expect(formatClock(new Date(2026, 11, 17, 9, 5, 7))).toMatch(/^09:05:07\b/);
    const clock = screen.getByText(formatClock(new Date(2026, 11, 17, 9, 5, 7)));
    expect(screen.getAllByText("Sin servicio abierto")).toHaveLength(1);
    expect(screen.getByText("En espera")).toBeInTheDocument();
    expect(await screen.findByText("v1.4.2")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(400));
    expect(clock).toHaveTextContent(formatClock(new Date(2026, 11, 17, 9, 5, 8)));
    await act(async () => vi.advanceTimersByTime(1000));
    expect(clock).toHaveTextContent(formatClock(new Date(2026, 11, 17, 9, 5, 9)));
  });

  it("shows the open service, red counts after a failed save, the live slide and overlays", async () => {
    frameSources.setState({
      serviceName: "Domingo",
      saveStatus: "error",
      live: live({ live: { itemId: "s", index: 0 }, alertShown: true }),
      onAir: true,
    });
    render(<StatusFooter />);
    expect(screen.getByText("Domingo")).toBeInTheDocument();
    expect(screen.getByTitle("Domingo")).toBeInTheDocument();
    expect(screen.getByText("2 elementos · 5 diap. · Error al guardar")).toHaveClass("text-red-400");
    expect(screen.getByText("Cuán grande es Él · diapositiva 1 de 3")).toHaveClass("text-zinc-200");
    expect(screen.getByText("Alerta activo")).toHaveClass("text-orl-gold");
    await screen.findByText("v1.4.2");
  });

  it("leaves the version out when the shell cannot give it", async () => {
    appVersion.mockRejectedValue("sin versión");
    render(<StatusFooter />);
    await act(async () => {});
    expect(screen.getByText("By Tamrisk").textContent).toBe("By Tamrisk");
  });
});
