import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ResolvedItem, Slide } from "../../console/itemResolver";
import { initialLiveData, liveStore } from "../../console/liveStore";
import { mediaRowsStore } from "../../console/mediaApi";
import { answerCommands, resetShellMock } from "../../test/shellMock";
import { AnnouncementLoopPanel, enteredLoopSeconds } from "./AnnouncementLoopPanel";
import { LiveView } from "./LiveView";
import { SlidePreviewStrip } from "./SlidePreviewStrip";

vi.mock("../../shell", () => import("../../test/shellMock"));

function slide(id: string, extra: Partial<Slide> = {}): Slide {
  return { id, kind: "verse", label: id, lines: [id], ...extra };
}

const song: ResolvedItem = { id: "song", kind: "song", title: "Cristo vive", notes: "Todos de pie", slides: [slide("Estrofa 1"), slide("Coro")] };
const blank: ResolvedItem = { id: "blank", kind: "blank", title: "En blanco", slides: [slide("En blanco", { kind: "blank", lines: [], media: null, props: null })] };
const logo: ResolvedItem = { id: "logo", kind: "logo", title: "Logo", slides: [slide("Logo", { kind: "logo", lines: [], media: null, props: { kind: "logo" } })] };
const poster: ResolvedItem = { id: "img", kind: "image", title: "Cartel", slides: [slide("Cartel", { kind: "image", lines: [] })] };

const store = () => liveStore.getState();
const caption = (tone: "preview" | "live") => screen.getByTestId(`${tone}-caption`).textContent;
const take = () => screen.getByRole("button", { name: /Take/ });
const liveMonitor = () => screen.getByRole("region", { name: "Live" });
const layerRows = () =>
  Object.fromEntries(
    within(screen.getByRole("region", { name: "Capas en vivo" }))
      .getAllByRole("listitem")
      .map((row) => [row.textContent, row.dataset.on === "true"]),
  );

beforeEach(() => {
  resetShellMock();
  answerCommands({ list_media: [] });
  liveStore.setState(initialLiveData());
  mediaRowsStore.setState({ rows: [], version: 0 });
  localStorage.clear();
});
afterEach(cleanup);

describe("LiveView", () => {
  it("with no service open: placeholder, Sin selección, En espera, TAKE disabled", () => {
    render(<LiveView />);
    expect(screen.getByText("Selecciona un elemento del servicio o busca una canción (Ctrl K)")).toBeInTheDocument();
    expect([caption("preview"), caption("live")]).toEqual(["Sin selección", "En espera"]);
    expect(take()).toBeDisabled();
  });

  it("takes the preview live and captions the Live monitor by black, loop, cleared text and slide", async () => {
    store().syncItems([song, poster], { reset: true });
    render(<LiveView />);
    expect(screen.getByText("Nota:").parentElement).toHaveTextContent("Nota: Todos de pie");
    expect(liveMonitor()).toHaveAttribute("data-active", "false");
    await userEvent.click(take());
    expect(store().live).toEqual({ itemId: "song", index: 0 });
    expect([caption("preview"), caption("live")]).toEqual(["Coro", "Estrofa 1"]);
    expect(liveMonitor()).toHaveAttribute("data-active", "true");
    act(() => store().clearLayer("text"));
    expect(caption("live")).toBe("Texto limpio");
    act(() => {
      store().startLoop(8);
      store().toggleBlack();
    });
    expect(caption("live")).toBe("NEGRO");
    act(() => store().toggleBlack());
    expect(caption("live")).toBe("Bucle de anuncios");
  });

  it("a live blank slide leaves the Live monitor inactive", () => {
    store().syncItems([blank], { reset: true });
    store().take();
    render(<LiveView />);
    expect(liveMonitor()).toHaveAttribute("data-active", "false");
  });

  it("lists the live frame's layers and the live theme's transition", async () => {
    store().syncItems([logo, song], { reset: true });
    render(<LiveView />);
    expect(layerRows()).toEqual({ Alertas: false, Títulos: false, "Logo / marca": false, Texto: false, Medios: false, Fondo: true });
    await userEvent.click(take());
    // A live logo slide brings its own props: the layer list shows them, the logo button does not.
    expect(layerRows()).toMatchObject({ "Logo / marca": true, Texto: true, Medios: false });
    expect(screen.getByRole("button", { name: /Logo de la iglesia/ })).toHaveTextContent(/^Logo de la iglesiaF5$/);
    expect(screen.getByText("fundido 300 ms")).toBeInTheDocument();
  });
});

describe("output control", () => {
  it("drives the store from its buttons", async () => {
    store().syncItems([song], { reset: true });
    store().take();
    render(<LiveView />);
    const button = (name: RegExp) => screen.getByRole("button", { name });
    await userEvent.click(button(/Logo de la iglesia/));
    expect(button(/Logo de la iglesia/)).toHaveTextContent("Logo de la iglesia · visible");
    await userEvent.click(button(/Marca en esquina/));
    expect(store().layers.props).toEqual({ kind: "watermark" });
    expect(button(/Marca en esquina/)).toHaveAttribute("aria-pressed", "true");
    await userEvent.click(button(/^LimpiarLogo\/marca/));
    expect(store().layers.props).toBeNull();
    await userEvent.click(button(/^Black/));
    expect(button(/Negro activo/)).toHaveAttribute("aria-pressed", "true");
    await userEvent.click(button(/^LimpiarTexto/));
    expect(store().textCleared).toBe(true);
    await userEvent.click(button(/Limpiar todo/));
    expect(store().black).toBe(false);
  });

  it("quick background: presets and media tiles light up, Del tema returns to the theme", async () => {
    answerCommands({
      list_media: [{ id: 7, kind: "video", name: "Olas", path: "/m/olas.mp4", thumbPath: null, width: 1920, height: 1080, sizeBytes: 1, folderId: null, tags: [], createdAt: 1 }],
    });
    render(<LiveView />);
    const fromTheme = screen.getByRole("button", { name: "Del tema" });
    expect(fromTheme).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Azul noche" }));
    expect(store().layers.background).toEqual({ kind: "gradient", from: "#06122B", to: "#0F2A5A", angle: 160 });
    expect(screen.getByRole("button", { name: "Azul noche" })).toHaveAttribute("aria-pressed", "true");
    expect(fromTheme).toBeEnabled();
    await userEvent.click(await screen.findByRole("button", { name: "Olas" }));
    expect(store().layers.background).toEqual({ kind: "video", src: "http://127.0.0.1:4000/t0k/%2Fm%2Folas.mp4", fit: "cover" });
    expect(screen.getByRole("button", { name: "Olas" })).toHaveAttribute("aria-pressed", "true");
    await userEvent.click(fromTheme);
    expect(store().layers.background).toBeNull();
    expect(fromTheme).toBeDisabled();
  });

  it("marks the tabs of the overlays on air and of a running loop", async () => {
    store().syncItems([poster], { reset: true });
    render(<LiveView />);
    const tab = (name: string) => screen.getByRole("tab", { name: new RegExp(`^${name}`) });
    act(() => store().setAlert({ message: "Hola", position: "top", mode: "banner", durationSec: null }));
    expect(within(tab("Alertas")).getByRole("img", { name: "activo" })).toBeInTheDocument();
    await userEvent.click(tab("Anuncios"));
    expect(tab("Anuncios")).toHaveAttribute("aria-selected", "true");
    await userEvent.click(screen.getByRole("button", { name: "▶ Iniciar bucle" }));
    expect(within(tab("Anuncios")).getByRole("img", { name: "activo" })).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("Bucle activo · 1 diapositivas cada 8 s. Elegir otra diapositiva o Esc lo detiene.");
    await userEvent.click(screen.getByRole("button", { name: "■ Detener bucle" }));
    expect(within(tab("Anuncios")).queryByRole("img", { name: "activo" })).toBeNull();
    expect(screen.getByRole("status")).toHaveTextContent("1 diapositiva disponible");
  });
});

describe("AnnouncementLoopPanel", () => {
  it.each([
    ["0", 8],
    ["", 8],
    ["abc", 8],
    ["2", 3],
    ["400", 300],
    ["12.4", 12],
  ])("an entry of %j gives %s s", (text, seconds) => {
    expect(enteredLoopSeconds(text)).toBe(seconds);
  });

  it.each([
    ["2", 8],
    ["letras", 8],
    ["45", 45],
  ])("a stored %j starts the panel at %s", (stored, seconds) => {
    localStorage.setItem("orlenta.loop.intervalSec", stored);
    render(<AnnouncementLoopPanel />);
    expect(screen.getByRole("spinbutton", { name: "Segundos por diapositiva" })).toHaveValue(seconds);
  });

  it("stores a new interval and passes it to a running loop; without loop slides shows why", async () => {
    store().syncItems([song], { reset: true });
    render(<AnnouncementLoopPanel />);
    await userEvent.click(screen.getByRole("button", { name: "▶ Iniciar bucle" }));
    expect(screen.getByRole("alert")).toHaveTextContent("El servicio no tiene anuncios ni imágenes. Agrégalos desde Servicios.");
    expect(screen.getByRole("status")).toHaveTextContent("0 diapositivas disponibles");
    act(() => store().syncItems([poster], { reset: true }));
    await userEvent.click(screen.getByRole("button", { name: "▶ Iniciar bucle" }));
    expect(screen.queryByRole("alert")).toBeNull();
    const field = screen.getByRole("spinbutton", { name: "Segundos por diapositiva" });
    fireEvent.change(field, { target: { value: "4" } });
    fireEvent.blur(field);
    expect(localStorage.getItem("orlenta.loop.intervalSec")).toBe("4");
    expect(store().loop).toEqual({ running: true, intervalMs: 4000 });
  });

  it("takes the typed seconds when they are committed, not at every keystroke", async () => {
    store().syncItems([poster], { reset: true });
    render(<AnnouncementLoopPanel />);
    await userEvent.click(screen.getByRole("button", { name: "▶ Iniciar bucle" }));
    const field = screen.getByRole("spinbutton", { name: "Segundos por diapositiva" });
    await userEvent.tripleClick(field);
    await userEvent.keyboard("12");
    expect(field).toHaveValue(12);
    expect(store().loop.intervalMs).toBe(8000);
    await userEvent.keyboard("{Enter}");
    expect(store().loop.intervalMs).toBe(12000);
    await userEvent.clear(field);
    await userEvent.keyboard("15");
    await userEvent.tab();
    expect(field).toHaveValue(15);
    expect(store().loop).toEqual({ running: true, intervalMs: 15000 });
    expect(localStorage.getItem("orlenta.loop.intervalSec")).toBe("15");
  });
});

describe("SlidePreviewStrip", () => {
  it("shows the last slide for an index past the end and highlights no button", async () => {
    const onIndex = vi.fn();
    render(<SlidePreviewStrip slides={song.slides} index={5} onIndex={onIndex} />);
    expect(screen.getByText("2 diapositivas · mostrando «Coro»")).toBeInTheDocument();
    expect(screen.getAllByRole("button").map((b) => b.getAttribute("aria-pressed"))).toEqual(["false", "false"]);
    await userEvent.click(screen.getByRole("button", { name: "1" }));
    expect(onIndex).toHaveBeenCalledWith(0);
  });

  it("without slides asks for lyrics", () => {
    render(<SlidePreviewStrip slides={[]} index={0} onIndex={() => {}} />);
    expect(screen.getByText("Escribe la letra para ver las diapositivas.")).toBeInTheDocument();
  });
});
